// The backend in force (the stand-in if a test installed one), for the port table.
#pragma once

#include "platform/rs232lib.h"

SerialBackend *CurrentSerialBackend();
