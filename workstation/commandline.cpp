#include "workstation/commandline.h"

namespace sorvan::workstation {

LinhaComando LinhaComando::ler(const QStringList& arguments) {
    LinhaComando linha;
    linha.temExame = !arguments.isEmpty();
    if (linha.temExame)
        linha.numExame = arguments.at(0);
    // The variant word is compared exactly: "tavo" or " TAVO" select the first variant.
    linha.bogUsaVelmo = !(arguments.size() >= 2 && arguments.at(1) == QLatin1String("TAVO"));
    return linha;
}

} // namespace sorvan::workstation
