/*
 * Entry point of the camera program. It first lets answerCommandLine handle the command line with
 * the usage text. Then it blocks termination signals, creates the application object and runs the
 * program on it.
 */
#include "camera/program.h"
#include "platform/app/application.h"
#include "platform/app/installation.h"
#include "platform/app/termination.h"

int main(int argc, char** argv) {
    const sorvan::ProgramUsage usage{
        QStringLiteral("SorvanCamera <número do exame> <VELMO|TAVO> <SORVAN|DIARIO> [arquivo de destino]"),
        QStringLiteral(
            "Programa de câmera do laboratório: mostra a imagem ao vivo da câmera. Com SORVAN, cada\n"
            "captura é arquivada no exame; com DIARIO, é copiada para o arquivo de destino, sem usar\n"
            "o banco de dados. A estação de imagens (Sorvan) o inicia pelo \"Método 5\".")};
    // An exit code from answerCommandLine ends the program before any application object or thread
    // is created.
    if (const auto exitCode = sorvan::answerCommandLine(argc, argv, usage))
        return *exitCode;
    sorvan::blockTerminationSignals(); // before any thread exists
    sorvan::Application app(argc, argv, QStringLiteral("SorvanCamera"));
    return sorvan::camera::runProgram(app);
}
