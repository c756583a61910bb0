// Input with parity checking on (INPCK, PARMRK) arrives marked: a character received with
// a parity error comes as 0xFF 0x00 c, and a real 0xFF byte comes doubled. The decoder
// takes the marks out and counts the errors; a mark split across two reads is kept.
#pragma once

class ParityMarkDecoder {
  public:
    // Decodes n input bytes into out (room for n); returns how many bytes it wrote.
    int decode(const unsigned char *in, int n, unsigned char *out);
    // Characters received with a parity error so far.
    int errors() const { return errors_; }
    void reset() { *this = ParityMarkDecoder(); }

  private:
    enum class State { Plain, AfterFF, Marked };
    State state_ = State::Plain;
    int errors_ = 0;
};
