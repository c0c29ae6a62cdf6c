#pragma once
// What the reference-data windows share: Enter moving to the next field with
// the field colours (InvioComeTab).

#include "app/common/InvioComeTab.h"
