// The real serial backend: POSIX termios devices, USB adapters and pseudo-terminals alike,
// with Linux's port table and advice.
#pragma once

#include "platform/rs232lib.h"

SerialBackend &PosixSerialBackend();
