#include "platform/parity_marks.h"

int ParityMarkDecoder::decode(const unsigned char *in, int n, unsigned char *out) {
    int written = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char byte = in[i];
        switch (state_) {
        case State::Plain:
            if (byte == 0xFF)
                state_ = State::AfterFF;
            else
                out[written++] = byte;
            break;
        case State::AfterFF:
            if (byte == 0x00) {
                state_ = State::Marked; // the next character came with a parity error
            } else {
                out[written++] = 0xFF; // a doubled 0xFF is one 0xFF
                if (byte != 0xFF)
                    out[written++] = byte; // not a mark after all: keep both
                state_ = State::Plain;
            }
            break;
        case State::Marked:
            ++errors_;
            out[written++] = byte; // kept, so the reply keeps its length; it is spoiled
            state_ = State::Plain;
            break;
        }
    }
    return written;
}
