#pragma once

#include "camera/examfiling.h"
#include "catalogue/filing/arquivamento.h"
#include "data/settings/velmosettings.h"

#include <memory>

namespace sorvan {
class Dialogs;
namespace data {
class TdmVelmoImage;
}
} // namespace sorvan

namespace sorvan::camera {

// The camera program's filing into the laboratory database, with the workstation's counting, naming,
// storing and registering rules. It keeps its own data module, created at the first filing (and
// again after a creation that failed), and reads the exam header afresh at every filing.
class VelmoExamFiling final : public ExamFiling {
public:
    VelmoExamFiling(data::VelmoSettings settings, Dialogs& dialogs, catalogue::Hoje hoje = {});
    ~VelmoExamFiling() override;

    FilingResult fileCapture(const QString& examNumber, const QString& capturedJpeg,
                             bool chooseStage) override;

private:
    data::VelmoSettings m_settings;
    Dialogs& m_dialogs;
    catalogue::Hoje m_hoje;
    std::unique_ptr<data::TdmVelmoImage> m_dm;
};

} // namespace sorvan::camera
