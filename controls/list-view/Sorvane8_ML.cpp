// Control library Sorvane8_ML: its windows and engine arrive with their own work.
extern "C" const char *Sorvane8_ML_name() { return "Sorvane8_ML"; }
