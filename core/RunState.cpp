/*
 * Builds the program state on the first call and hands every caller the same object.
 */
#include "core/RunState.h"

StatoProgramma &Stato() {
    static StatoProgramma s;
    return s;
}
