#pragma once

#include "data/settings/velmosettings.h"
#include "editing/page/editingcontroller.h"
#include "editing/page/editingpage.h"
#include "platform/annotation/annotationlayer.h"
#include "platform/imaging/imageview.h"
#include "tests/support/scripteddialogs.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace sorvan::test {

// The editing page shown at its size, with a per-user store of its own and the one-time set-up of the
// first activation done. The editing test programs add what their cases need.
struct EditingBench {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    editing::EditingPage page{dialogs, data::UserStore(dir.filePath(QStringLiteral("usuario.ini")))};

    EditingBench() {
        page.resize(1100, 700);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            qFatal("page not exposed");
        page.firstActivation();
    }
    AnnotationLayer& layer() { return page.Notate1(); }
    ImageView& view() { return page.Xpress1(); }
    editing::EditingController& controller() { return page.controller(); }
    // Clicks tool button `name` of the page.
    void press(const char* name) {
        QToolButton* b = page.button(QString::fromLatin1(name));
        if (!b)
            qFatal("no button %s", name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

} // namespace sorvan::test
