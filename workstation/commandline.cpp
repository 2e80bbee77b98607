#include "workstation/commandline.h"

namespace sorvan::workstation {

CommandLine CommandLine::fromArguments(const QStringList& words) {
    CommandLine line;
    line.hasExam = !words.isEmpty();
    if (line.hasExam)
        line.examNumber = words.at(0);
    // The variant word is compared exactly: "tavo" or " TAVO" select the first variant.
    line.bogUsaVelmo = !(words.size() >= 2 && words.at(1) == QLatin1String("TAVO"));
    return line;
}

} // namespace sorvan::workstation
