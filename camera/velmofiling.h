#pragma once

#include "camera/examfiling.h"
#include "catalogue/filing/imagefiling.h"
#include "catalogue/session/examsession.h"
#include "data/settings/velmosettings.h"

namespace sorvan::camera {

// The camera program's filing into the laboratory database, with the workstation's counting, naming,
// storing and registering rules. It keeps its own exam session, whose data module is created at the
// first filing (and again after a creation that failed), and reads the exam header afresh at every
// filing.
class VelmoExamFiling final : public ExamFiling {
public:
    VelmoExamFiling(data::VelmoSettings settings, Dialogs& dialogs, catalogue::Today today = {});
    ~VelmoExamFiling() override;

    catalogue::FilingResult fileCapture(const QString& examNumber, const QString& capturedJpeg,
                                        bool chooseStage) override;

private:
    catalogue::ExamSession m_session;
    catalogue::Today m_today;
};

} // namespace sorvan::camera
