// Everything PE tests share: bounded pumps, screenshots, message-box
// answers and log capture, input, helper processes.
#pragma once

#include "tests/support/helper.h"
#include "tests/support/input.h"
#include "tests/support/msgbox.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot.h"
