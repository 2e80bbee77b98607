// The look for other workstations' filings that the workstation makes every few seconds while an exam
// is open (FingerprintLook, as its looking thread runs it), on an exam of 2,000 images on the private
// Firebird server over loopback: what one look costs, beside the same client's emptiest query (a
// transaction, one compiled statement of one row from RDB$DATABASE, the commit: the floor of any look),
// and, for information, the rebuild it saves when nothing changed (the four listings of the catalogue).
#include "bench/timing.h"
#include "catalogue/session/examrefresh.h"
#include "data/db/dmvelmoimage.h"
#include "data/db/firebird.h"
#include "tests/support/firebirdserver.h"
#include "tests/support/laboratory.h"
#include "tests/support/scripteddialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <vector>

using namespace sorvan;

namespace {

constexpr int kImages = 2000;
constexpr int kLooks = 200;

double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// 2,000 images of exam 000123 across the four stage tables, as a long exam has them.
QString fillExam() {
    return QStringLiteral(
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN\n"
        "  WHILE (i <= 1000) DO BEGIN\n"
        "    INSERT INTO IMAGENSMACRO VALUES ('000123', 3, :i, '2024\\05\\000123A3' || :i || '.jpg', "
        "'Corte');\n"
        "    INSERT INTO IMAGENSMICRO VALUES ('000123', 1, :i, '2024\\05\\000123I1' || :i || '.jpg', 'HE');\n"
        "    i = i + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    data::prepareFirebirdEnvironment(QCoreApplication::applicationDirPath());
    test::FirebirdServer server;
    if (!server.valid() || !server.start()) {
        std::fprintf(stderr, "no Firebird server: %s\n", qPrintable(server.error()));
        return 1;
    }
    test::Laboratory lab;
    if (!lab.valid())
        return 1;
    lab.isql(fillExam());
    lab.writeIni(server.ini(lab.databasePath(), lab.imageRoot()));
    ScriptedDialogs dialogs;
    data::TdmVelmoImage dm(data::VelmoSettings(lab.programFolder()), dialogs);
    dm.openHeader(QStringLiteral("000123"));
    const data::Statement floor{QStringLiteral("select 1 UM from RDB$DATABASE"), {}};
    const std::vector<data::Statement> listings = data::sql::imageListing(QStringLiteral("000123"));
    const int rows =
        dm.multiUseQuery(
              data::Statement{QStringLiteral("select (select count(*) from IMAGENSMACRO where "
                                             "NUMEXAME='000123') + (select count(*) from IMAGENSMICRO "
                                             "where NUMEXAME='000123') QTD from RDB$DATABASE"),
                              {}})
            .value(0, QStringLiteral("QTD"))
            .toInt();
    if (rows < kImages) {
        std::fprintf(stderr, "the exam holds %d images, not %d\n", rows, kImages);
        return 1;
    }
    // Both sides on an attachment of their own with the statement compiled once, as the looking thread
    // after its first look.
    const data::VelmoSettings settings(lab.programFolder());
    catalogue::FingerprintLook look(settings);
    look.read(QStringLiteral("000123"));
    data::fb::Connection floorConnection(settings.caminhoBanco(), settings.usuario(), settings.senha());
    data::fb::Transaction floorTransaction(floorConnection);
    data::fb::PreparedQuery floorQuery(floorTransaction, floor.text);
    floorTransaction.commit();
    dm.multiUseQuery(listings);

    std::vector<double> ours, base, rebuild;
    for (int i = 0; i < kLooks; ++i) {
        ours.push_back(millis([&] { look.read(QStringLiteral("000123")); }));
        base.push_back(millis([&] {
            floorQuery.run(floorTransaction, {});
            floorTransaction.commit();
        }));
        if (i % 20 == 0)
            rebuild.push_back(millis([&] { dm.multiUseQuery(listings); }));
    }
    const double o = bench::median(ours), b = bench::median(base);
    std::printf("look for others' filings, exam of %d images (loopback)  %7.3f ms\n", rows, o);
    std::printf("emptiest query of the same client (floor)               %7.3f ms\n", b);
    std::printf("(information) the catalogue's listings it saves          %7.3f ms\n",
                bench::median(rebuild));
    std::printf("ratio refresh_look_2000 %.2f goal 3\n", o / b);
    // What the look asks of the server beyond the floor every query pays (the transaction, the round
    // trips): the reading of the exam's rows.
    std::printf("ratio refresh_look_2000_extra_ms %.3f goal 1\n", o - b);
    return 0;
}
