/*
 * Holds the run's one shared state, built on first use.
 */
#include "core/startup/RunState.h"

StatoProgramma &Stato() {
    static StatoProgramma s;
    return s;
}
