// Control library Quorvel3_ML: its windows and engine arrive with their own work.
extern "C" const char *Quorvel3_ML_name() { return "Quorvel3_ML"; }
