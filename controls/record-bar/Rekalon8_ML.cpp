// Control library Rekalon8_ML: its windows and engine arrive with their own work.
extern "C" const char *Rekalon8_ML_name() { return "Rekalon8_ML"; }
