#pragma once

namespace sorvan::test {

// A port on 127.0.0.1 that nothing listens on right now (the kernel's choice of a free one), other than
// `other`; 0 when none could be had.
int freeLoopbackPort(int other = 0);

// Whether something accepts connections on `port` of 127.0.0.1.
bool loopbackAnswers(int port);

} // namespace sorvan::test
