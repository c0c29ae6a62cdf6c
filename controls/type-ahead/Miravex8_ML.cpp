// Control library Miravex8_ML: its windows and engine arrive with their own work.
extern "C" const char *Miravex8_ML_name() { return "Miravex8_ML"; }
