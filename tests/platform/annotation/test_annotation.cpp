/*
 * Drives the annotation layer through a real image view with simulated mouse and key input and
 * through its program calls. It checks the items the layer makes, moves, selects, copies and
 * merges, the signals it sends, and the companion TIFF files it writes and reads. The Editor
 * helper sets up a zoomed, scrolled view and turns image coordinates into viewport points, so each
 * gesture passes through the view's mapping both ways. Items are inspected through items(),
 * store() and GetItemRect(), and sample() and writeTiff() build the inputs for the file tests.
 * Several tests are data-driven: their rows are added in the matching _data slot and read back
 * with QFETCH.
 */
#include "platform/annotation/annotationlayer.h"
#include "platform/annotation/companionfile.h"
#include "platform/annotation/layeritems.h"
#include "platform/error.h"
#include "platform/imaging/imageview.h"
#include "tests/support/fixtures.h"
#include "tests/support/scripteddialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <tiffio.h>

using namespace sorvan;

// Registers the point list type with Qt's meta-type system so it can be a QTest data column and be
// read back by QFETCH in the tool test.
Q_DECLARE_METATYPE(QList<QPointF>)

namespace {

// True when all four edges of the two rectangles differ by no more than the tolerance, one image
// pixel by default. This absorbs the rounding that at() applies when it maps image positions to
// whole viewport pixels.
bool near(const QRectF& a, const QRectF& b, double tolerance = 1.0) {
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// Formats a rectangle by its edges, not its size, for QVERIFY2 failure messages, so it reads
// directly against the edge-wise check in near().
QString describe(const QRectF& r) {
    return QStringLiteral("(%1, %2) - (%3, %4)").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

// A view at 150 % scrolled away from the origin, so that every position goes through a real mapping,
// with a layer bound to it.
struct Editor {
    // Declared before the layer, so it is constructed first and destroyed last; the layer is
    // handed these scripted dialogs in place of real choosers.
    ScriptedDialogs dialogs;
    ImageView view;
    AnnotationLayer layer{dialogs};

    // Shows the view and waits for the window to be exposed, aborting the whole run with qFatal if
    // it never is. The picture is set before zooming, and zooming happens before scrolling: 800 by
    // 600 at 1.5 is 1200 by 900 in a 600 by 400 window, which leaves room to scroll to 30 on both
    // axes.
    explicit Editor(const QImage& picture = test::patternImage(800, 600)) {
        view.resize(600, 400);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("view not exposed");
        view.setImage(picture);
        view.ZoomTo(1.5);
        view.horizontalScrollBar()->setValue(30);
        view.verticalScrollBar()->setValue(30);
        // The layer is bound only after zoom and scroll are set. PrepareLayer then opens a layer,
        // and CurrentLayer() is the handle the tests pass back to it.
        layer.AttachToView(&view);
        layer.PrepareLayer();
    }
    QWidget* port() { return view.viewport(); }
    // Maps an image position to a viewport pixel through the view's zoom and scroll, rounded by
    // toPoint(), so positions read back can be off by a fraction of a pixel; hence near().
    QPoint at(const QPointF& imagePos) { return view.mapToView(imagePos).toPoint(); }
    // Press, a move to the midpoint, a move to the end, then release, all with the left button, so
    // the layer sees two moves while the button is down.
    void drag(const QPointF& from, const QPointF& to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(port(), Qt::LeftButton, mods, at(from));
        QTest::mouseMove(port(), at((from + to) / 2));
        QTest::mouseMove(port(), at(to));
        QTest::mouseRelease(port(), Qt::LeftButton, mods, at(to));
    }
    void click(const QPointF& p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(port(), Qt::LeftButton, mods, at(p));
    }
    // Adds a rectangle through the element interface: a scratch element is made, filled in,
    // appended as a new item and freed, and the item's id is returned. Option A is always 1;
    // option B defaults to 0, and the crop-frame test passes 1.
    int addRect(int l, int t, int r, int b, int optionB = 0) {
        const int e = layer.elements().NewElement();
        layer.elements().SetElementType(e, tool::Rectangle);
        layer.elements().SetElementOptionA(e, 1);
        layer.elements().SetElementOptionB(e, optionB);
        layer.elements().SetElementRect(e, l, t, r, b);
        const int id = layer.elements().AppendElement(e);
        // The id has to be taken before freeing, because the picture test shows that a freed
        // element can no longer be appended (AppendElement returns 0).
        layer.elements().FreeElement(e);
        return id;
    }
    // Dereferences find() without a check, so the id must belong to an existing item.
    QRectF frameOf(int id) { return layer.store().find(id)->frame(); }
};

// A one-pixel TIFF page with the given description (none when empty), as another program might leave.
void writeTiff(const QString& path, const QByteArray& description) {
    // QVERIFY only returns from this helper, so a failed open records the failure but the calling
    // test carries on.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(t);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // Only a non-empty description is written. An empty but non-null QByteArray therefore gives a
    // TIFF with no description tag, which is the "no item list" row of the unreadable-file test.
    if (!description.isEmpty())
        TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, description.constData());
    unsigned char pixel = 0;
    // Writes row 0, a single black pixel; TIFFClose then finishes the file.
    TIFFWriteScanline(t, &pixel, 0, 0);
    TIFFClose(t);
}

// ClicksThenDoubleClick sends the double click as QTest does (no press before it); ClicksThenRealDoubleClick
// as a window system does (press and release, then the double click).
enum Gesture { Drag, Click, ClicksThenDoubleClick, ClicksThenRealDoubleClick, Path };

// Every kind with attributes unlike the defaults, for the companion round trip.
ItemData sample(int kind, int seed) {
    // The seed shifts colours, pen width, back style, hatch, font size and italics, so the two
    // items of a round trip differ from each other as well as from the defaults. The fill's alpha
    // of 128 checks that alpha survives too.
    ItemData d;
    d.kind = kind;
    d.id = 40 + seed;
    d.style.penColor = QColor(10 + seed, 20, 30);
    d.style.textColor = QColor(200, 10 + seed, 60);
    d.style.backColor = QColor(1, 2, 3 + seed);
    d.style.fillColor = QColor(90, 80, 70, 128);
    d.style.penWidth = 1 + seed % 5;
    d.style.backStyle = 1 + seed % 3;
    d.style.hatch = 5999 + seed % 7;
    d.style.hatchColor = QColor(0, 128, 255);
    d.style.font = QFont(QStringLiteral("Courier New"));
    d.style.font.setPixelSize(12 + seed);
    d.style.font.setItalic(seed % 2);
    d.style.rulerSetting = 2054;
    d.optionA = seed % 2;
    d.optionB = 1 - seed % 2;
    // Point kinds get three points and the other kinds a rectangle, both with fractional
    // coordinates such as 20.25 and 180.125, so any rounding on the way through the file breaks
    // equality.
    if (usesPoints(kind))
        d.points = QPolygonF({QPointF(10.5, 20.25), QPointF(200, 40), QPointF(120, 180.125)});
    else
        d.rect = QRectF(15.5, 25, 140.75, 60);
    // Text with XML-special characters, quotes, accented letters and a line break, for the three
    // kinds that carry text.
    if (kind == tool::Text || kind == tool::Stamp || kind == tool::Button)
        d.text = QStringLiteral("Lâmina <2> & \"núcleo\"\nsegunda linha");
    // A small picture with one red pixel at (3, 4), so a flipped, resized or re-coloured picture
    // no longer compares equal.
    if (kind == tool::Picture) {
        d.picture = QImage(17, 9, QImage::Format_RGB32);
        d.picture.fill(QColor(12, 34, 56));
        d.picture.setPixel(3, 4, qRgb(255, 0, 0));
    }
    return d;
}

} // namespace

// Test slots run by QTEST_MAIN. m_dir is a temporary directory shared by the file tests, each
// writing its own file names into it; QTemporaryDir removes it when the object is destroyed.
class TestAnnotation : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Each row holds a tool, a gesture, image points, the expected frame (null to skip the check)
    // and the expected point count (0 to skip). The box rows drag from (60, 50) to (260, 150),
    // which gives a 200 by 100 frame.
    void toolsDrawItemsWhereTheMouseWent_data() {
        QTest::addColumn<int>("toolNumber");
        QTest::addColumn<int>("gesture");
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<int>("pointCount");
        const QList<QPointF> box{{60, 50}, {260, 150}};
        QTest::newRow("rectangle") << tool::Rectangle << int(Drag) << box << QRectF(60, 50, 200, 100) << 0;
        QTest::newRow("ellipse") << tool::Ellipse << int(Drag) << box << QRectF(60, 50, 200, 100) << 0;
        QTest::newRow("line") << tool::Line << int(Drag) << box << QRectF(60, 50, 200, 100) << 2;
        // The ruler is dragged 300 pixels across at one height, so its frame has zero height and
        // its label is checked as 300 px.
        QTest::newRow("ruler") << tool::Ruler << int(Drag) << QList<QPointF>{{60, 50}, {360, 50}}
                               << QRectF(60, 50, 300, 0) << 2;
        QTest::newRow("button") << tool::Button << int(Drag) << box << QRectF(60, 50, 200, 100) << 0;
        QTest::newRow("picture box") << tool::Picture << int(Drag) << box << QRectF(60, 50, 200, 100) << 0;
        QTest::newRow("text, typed in place")
            << tool::Text << int(Drag) << box << QRectF(60, 50, 200, 100) << 0;
        // Freehand keeps each position sent: the press and three moves give 4 points, with no
        // extra point for the release at the last one. The frame spans their extremes, 60..260 by
        // 50..150.
        QTest::newRow("freehand") << tool::Freehand << int(Path)
                                  << QList<QPointF>{{60, 50}, {100, 90}, {160, 70}, {260, 150}}
                                  << QRectF(60, 50, 200, 100) << 4;
        QTest::newRow("polygon ends on double click")
            << tool::Polygon << int(ClicksThenDoubleClick) << QList<QPointF>{{60, 50}, {260, 50}, {160, 150}}
            << QRectF(60, 50, 200, 100) << 3;
        QTest::newRow("polyline ends on double click")
            << tool::Polyline << int(ClicksThenDoubleClick)
            << QList<QPointF>{{60, 50}, {120, 150}, {200, 60}, {260, 150}} << QRectF(60, 50, 200, 100) << 4;
        // With the extra click before the double click, the last corner arrives twice, yet the
        // polygon must still end with 3 points, so the repeated corner is not kept.
        QTest::newRow("polygon, double click as the window system sends it")
            << tool::Polygon << int(ClicksThenRealDoubleClick)
            << QList<QPointF>{{60, 50}, {260, 50}, {160, 150}} << QRectF(60, 50, 200, 100) << 3;
        // A stamp is placed by one click and sized from its text, so the frame check is skipped
        // (null QRectF) and its corner and width are checked below instead.
        QTest::newRow("stamp, one click")
            << tool::Stamp << int(Click) << QList<QPointF>{{60, 50}} << QRectF() << 0;
    }
    void toolsDrawItemsWhereTheMouseWent() {
        QFETCH(int, toolNumber);
        QFETCH(int, gesture);
        QFETCH(QList<QPointF>, points);
        QFETCH(QRectF, frame);
        QFETCH(int, pointCount);
        Editor ed;
        // Default texts are set before the tool is chosen, so a new stamp or button takes them.
        ed.layer.tools().setDefaultStampText(QStringLiteral("URGENTE"));
        ed.layer.tools().setDefaultButtonText(QStringLiteral("Ver laudo"));
        ed.layer.SelectTool(ed.layer.CurrentLayer(), toolNumber);
        // Spying starts after the tool is chosen, so only signals caused by the gesture are
        // counted.
        QSignalSpy changed(&ed.layer, &AnnotationLayer::itemsChanged);

        switch (gesture) {
        case Drag:
            ed.drag(points.front(), points.back());
            break;
        case Click:
            ed.click(points.front());
            break;
        // Sends every point as its own move while the button is down, unlike drag(), which moves
        // only to the midpoint and the end.
        case Path:
            QTest::mousePress(ed.port(), Qt::LeftButton, {}, ed.at(points.front()));
            for (qsizetype i = 1; i < points.size(); ++i)
                QTest::mouseMove(ed.port(), ed.at(points[i]));
            QTest::mouseRelease(ed.port(), Qt::LeftButton, {}, ed.at(points.back()));
            break;
        case ClicksThenDoubleClick:
        case ClicksThenRealDoubleClick:
            // Clicks every corner but the last, moving to the next corner after each click as a
            // mouse would; the last corner then comes from the double click.
            for (qsizetype i = 0; i + 1 < points.size(); ++i) {
                ed.click(points[i]);
                QTest::mouseMove(ed.port(), ed.at(points[i + 1]));
            }
            if (gesture == ClicksThenRealDoubleClick)
                ed.click(points.back());
            // QTest::mouseDClick sends only the double-click event, so in the plain variant the
            // last corner exists only through it.
            QTest::mouseDClick(ed.port(), Qt::LeftButton, {}, ed.at(points.back()));
            break;
        }
        // The text tool opens an in-place editor after the drag; typing and close(true) commit the
        // text.
        if (toolNumber == tool::Text) {
            QVERIFY(ed.layer.textEditing().editor());
            QTest::keyClicks(ed.layer.textEditing().editor(), QStringLiteral("Laudo"));
            ed.layer.textEditing().close(true);
        }

        const auto items = ed.layer.items();
        QCOMPARE(items.size(), size_t(1));
        const ItemData& d = items.front();
        QCOMPARE(d.kind, toolNumber);
        // The count is only required to be at least one; this test does not fix how many change
        // reports a gesture makes.
        QVERIFY(changed.count() >= 1);
        if (!frame.isNull())
            QVERIFY2(near(d.frame(), frame), qPrintable(describe(d.frame())));
        if (pointCount)
            QCOMPARE(int(d.points.size()), pointCount);
        // The label is read from the live item in the store, cast to its concrete type; a
        // 300-pixel drag gives "300 px".
        if (toolNumber == tool::Ruler)
            QCOMPARE(static_cast<RulerAnnotation*>(ed.layer.store().find(d.id))->label(),
                     QStringLiteral("300 px"));
        if (toolNumber == tool::Text)
            QCOMPARE(d.text, QStringLiteral("Laudo"));
        if (toolNumber == tool::Button)
            QCOMPARE(d.text, QStringLiteral("Ver laudo"));
        // The stamp's top-left corner is where the click was, within a pixel, and a width over 40
        // shows it was sized from the text.
        if (toolNumber == tool::Stamp) {
            QCOMPARE(d.text, QStringLiteral("URGENTE"));
            QVERIFY(std::abs(d.rect.left() - 60) <= 1 && std::abs(d.rect.top() - 50) <= 1);
            QVERIFY(d.rect.width() > 40);
        }
    }

    void draggingPastTheEdgeScrollsThePicture() {
        Editor ed;
        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Rectangle);
        // The scroll position before the drag; the default Editor starts it at 30.
        const int before = ed.view.horizontalScrollBar()->value();
        const QPoint start = ed.at({100, 100});
        // A point 30 pixels beyond the viewport's width and 50 below the start, so the rectangle
        // gets height as well as width.
        const QPoint outside(ed.port()->width() + 30, start.y() + 50);
        QTest::mousePress(ed.port(), Qt::LeftButton, {}, start);
        // Two moves to the same outside point: the expected value below counts a scroll step for
        // each of them.
        QTest::mouseMove(ed.port(), outside);
        QTest::mouseMove(ed.port(), outside);
        QTest::mouseRelease(ed.port(), Qt::LeftButton, {}, outside);
        // Each move outside scrolls by the distance past the right edge. rect().right() is width -
        // 1, so width + 30 is 31 past it, and two moves give before + 62.
        QCOMPARE(ed.view.horizontalScrollBar()->value(),
                 before + 2 * (outside.x() - ed.port()->rect().right()));
        // The box ends where the mouse was let go, in the scrolled picture.
        const QRectF frame = ed.layer.items().front().frame();
        // The release point is mapped back after scrolling, so the right edge must match the image
        // position under that viewport point now, not the one at the press.
        QVERIFY2(std::abs(frame.right() - ed.view.mapToImage(outside).x()) <= 1, qPrintable(describe(frame)));
    }

    void clicksAndTooFewCornersDrawNothing() {
        Editor ed;
        // A single click with each drag tool gives a zero-size shape, which must not become an
        // item.
        for (int t : {tool::Rectangle, tool::Ellipse, tool::Line, tool::Ruler}) {
            ed.layer.SelectTool(ed.layer.CurrentLayer(), t);
            ed.click({100, 100});
        }
        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Polygon);
        ed.click({100, 100});
        // A polygon with only two corners, one click plus the double click, is too few to keep.
        QTest::mouseDClick(ed.port(), Qt::LeftButton, {}, ed.at({200, 100}));
        QCOMPARE(ed.layer.items().size(), size_t(0));
        // Escape half-way through a polyline drops it.
        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Polyline);
        ed.click({100, 100});
        ed.click({200, 120});
        // Escape is sent to the view, not the viewport, and drops the polyline while two corners
        // are already placed.
        QTest::keyClick(&ed.view, Qt::Key_Escape);
        QCOMPARE(ed.layer.items().size(), size_t(0));
    }

    void toolAttributesReachNewItemsOnly() {
        Editor ed;
        // Drawn before any attribute changes, to show that existing items keep their style.
        const int before = ed.addRect(300, 200, 350, 240);
        // Colour values are read with red in the lowest byte: 0x0000FF comes back as red, 0x00FF00
        // as green and 0xFF0000 as blue.
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::PenColor, 0x0000FF);
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::FillColor, 0x00FF00);
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::PenWidth, 7);
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::BackStyle, 2);
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::HatchPattern, 6004);
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::HatchColor, 0xFF0000);
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::BackStyle,
                                          9); // not a back style: ignored
        // The ruler setting goes to the ruler tool's defaults only; it is checked on toolStyle,
        // not on a drawn item.
        ed.layer.tools().SetToolAttribute(tool::Ruler, attribute::RulerSetting, 2054);
        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Rectangle);
        ed.drag({60, 50}, {160, 120});

        // The newly drawn rectangle is read from the back of items(), after the one added first.
        const ItemStyle s = ed.layer.items().back().style;
        QCOMPARE(s.penColor, QColor(Qt::red));
        QCOMPARE(s.fillColor, QColor(Qt::green));
        QCOMPARE(s.penWidth, 7);
        // Still 2: the later BackStyle of 9 was ignored, not applied.
        QCOMPARE(s.backStyle, 2);
        QCOMPARE(s.hatch, 6004);
        QCOMPARE(s.hatchColor, QColor(Qt::blue));
        QCOMPARE(ed.layer.tools().toolStyle(tool::Ruler).rulerSetting, 2054);
        // The rectangle added before the changes still has exactly the rectangle tool's defaults.
        QCOMPARE(ed.layer.store().find(before)->data().style, ItemStyle::defaultsFor(tool::Rectangle));
    }

    void clickSelectsTheItemAndReportsIt() {
        Editor ed;
        const int a = ed.addRect(60, 50, 160, 110);
        ed.addRect(220, 50, 320, 110);
        QSignalSpy events(&ed.layer, &AnnotationLayer::OnAnnotateEvent);
        // A click inside the first rectangle selects it alone and reports event 1004 with its id.
        ed.click({100, 80});
        QCOMPARE(ed.layer.store().selectedIds(), std::vector<int>{a});
        QCOMPARE(events.last().at(0).toInt(), 1004);
        QCOMPARE(events.last().at(1).toInt(), a);
        // A click on empty picture clears the selection and reports 1005 with id 0.
        ed.click({380, 230}); // nothing there
        QVERIFY(ed.layer.store().selectedIds().empty());
        QCOMPARE(events.last().at(0).toInt(), 1005);
        QCOMPARE(events.last().at(1).toInt(), 0);
    }

    void dragMovesTheSelectedItem() {
        Editor ed;
        const int a = ed.addRect(60, 50, 160, 110);
        const int b = ed.addRect(220, 50, 320, 110);
        QSignalSpy changed(&ed.layer, &AnnotationLayer::itemsChanged);
        // Pressing inside the unselected item picks it, and the same drag moves it: (60, 50)-(160,
        // 110) moved by (40, 30) becomes (100, 80)-(200, 140).
        ed.drag({100, 80}, {140, 110}); // move by (40, 30)
        QVERIFY2(near(ed.frameOf(a), QRectF(100, 80, 100, 60)), qPrintable(describe(ed.frameOf(a))));
        // GetItemRect gives left, top, right and bottom edges, while the QRectF frame above uses
        // width and height, 100 by 60.
        QCOMPARE(*ed.layer.GetItemRect(ed.layer.CurrentLayer(), a), (ItemRect{100, 80, 200, 140}));
        QCOMPARE(*ed.layer.GetItemRect(ed.layer.CurrentLayer(), b), (ItemRect{220, 50, 320, 110}));
        // Reported once for the whole drag, though the drag sends two moves.
        QCOMPARE(changed.count(), 1);
    }

    void arrowKeysNudgeTheSelection() {
        Editor ed;
        const int a = ed.addRect(100, 80, 200, 140);
        QVERIFY(ed.layer.SelectItem(ed.layer.CurrentLayer(), a));
        // Shift with an arrow steps 10 pixels and a plain arrow 1, so Shift+Left and Down take
        // (100, 80, 200, 140) to (90, 81, 190, 141).
        QTest::keyClick(&ed.view, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(&ed.view, Qt::Key_Down);
        QCOMPARE(*ed.layer.GetItemRect(ed.layer.CurrentLayer(), a), (ItemRect{90, 81, 190, 141}));
        // The opposite keys undo the nudge exactly.
        QTest::keyClick(&ed.view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&ed.view, Qt::Key_Up);
        QCOMPARE(*ed.layer.GetItemRect(ed.layer.CurrentLayer(), a), (ItemRect{100, 80, 200, 140}));
    }

    void rubberBandAndModifierClicksSelect() {
        Editor ed;
        const int a = ed.addRect(60, 50, 160, 110);
        const int b = ed.addRect(220, 50, 320, 110);
        // The drag starts on empty picture at (50, 40), so it draws a selection band rather than
        // moving anything; the band encloses both rectangles.
        ed.drag({50, 40}, {330, 215}); // rubber band over both
        QCOMPARE(ed.layer.store().selectedIds().size(), size_t(2));
        ed.click({270, 80}, Qt::ShiftModifier); // shift-click takes one out again
        QCOMPARE(ed.layer.store().selectedIds(), std::vector<int>{a});
        // Control-click on the same spot adds b back.
        ed.click({270, 80}, Qt::ControlModifier);
        QCOMPARE(ed.layer.store().selectedIds().size(), size_t(2));
        QVERIFY(ed.layer.store().find(b)->isSelected());
        // A one-pixel drag on empty picture selects nothing and clears the selection.
        ed.drag({380, 200}, {381, 201}); // a band too small to be one only clears
        QVERIFY(ed.layer.store().selectedIds().empty());
    }

    // Every handle, by the pure geometry and by the mouse on the zoomed, scrolled view: a corner moves
    // its two edges, an edge middle only its own edge, and a drag past the opposite edge turns over.
    void handlesResizeTheFrame_data() {
        // Columns: the handle index, the handle's position on the frame, where it is dragged to,
        // and the resulting frame. The rows number the handles clockwise, from 0 at the top left
        // to 7 at the left middle.
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("expected");
        // The frame is (100, 80) to (200, 140).
        QTest::newRow("0 top left") << 0 << QPointF(100, 80) << QPointF(90, 60) << QRectF(90, 60, 110, 80);
        // Edge middles ignore the other coordinate: the top handle dragged to (170, 70) moves only
        // the top edge, from 80 to 70.
        QTest::newRow("1 top") << 1 << QPointF(150, 80) << QPointF(170, 70) << QRectF(100, 70, 100, 70);
        QTest::newRow("2 top right") << 2 << QPointF(200, 80) << QPointF(230, 100)
                                     << QRectF(100, 100, 130, 40);
        QTest::newRow("3 right") << 3 << QPointF(200, 110) << QPointF(260, 100) << QRectF(100, 80, 160, 60);
        QTest::newRow("4 bottom right")
            << 4 << QPointF(200, 140) << QPointF(240, 200) << QRectF(100, 80, 140, 120);
        QTest::newRow("5 bottom") << 5 << QPointF(150, 140) << QPointF(120, 170) << QRectF(100, 80, 100, 90);
        QTest::newRow("6 bottom left")
            << 6 << QPointF(100, 140) << QPointF(120, 150) << QRectF(120, 80, 80, 70);
        QTest::newRow("7 left, wider")
            << 7 << QPointF(100, 110) << QPointF(60, 120) << QRectF(60, 80, 140, 60);
        QTest::newRow("7 left, narrower")
            << 7 << QPointF(100, 110) << QPointF(150, 110) << QRectF(150, 80, 50, 60);
        // The left edge dragged to 260 passes the right edge at 200, so the frame turns over into
        // left 200 and width 60.
        QTest::newRow("7 left, past the right edge")
            << 7 << QPointF(100, 110) << QPointF(260, 110) << QRectF(200, 80, 60, 60);
        // The top dragged from 80 to 180 passes the bottom at 140, giving top 140 and height 40.
        QTest::newRow("1 top, past the bottom")
            << 1 << QPointF(150, 80) << QPointF(150, 180) << QRectF(100, 140, 100, 40);
    }
    void handlesResizeTheFrame() {
        QFETCH(int, handle);
        QFETCH(QPointF, point);
        QFETCH(QPointF, to);
        QFETCH(QRectF, expected);
        const QRectF frame(100, 80, 100, 60);
        // The pure geometry comes first: handlePoint and dragHandle are static and need no view,
        // so a mismatch here lies in the arithmetic, not the mouse mapping.
        QCOMPARE(SelectionOverlay::handlePoint(frame, handle), point);
        QCOMPARE(SelectionOverlay::dragHandle(frame, handle, to), expected);

        Editor ed;
        const int id = ed.addRect(100, 80, 200, 140);
        QVERIFY(ed.layer.SelectItem(ed.layer.CurrentLayer(), id));
        QSignalSpy changed(&ed.layer, &AnnotationLayer::itemsChanged);
        // Then the same handle is dragged with the mouse on the zoomed view, where rounding allows
        // a pixel of difference, hence near() rather than exact equality.
        ed.drag(point, to);
        QVERIFY2(near(ed.frameOf(id), expected), qPrintable(describe(ed.frameOf(id))));
        // One change report for the resize, and the item stays the only one selected.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ed.layer.store().selectedIds(), std::vector<int>{id});
    }

    void programmaticPictureAndCropFrame() {
        Editor ed;
        // A 169 by 86 picture placed in a 42 by 21 box, so the item's rectangle, not the picture's
        // size, decides its frame.
        QImage arrow(169, 86, QImage::Format_RGB32);
        arrow.fill(Qt::white);
        const int e = ed.layer.elements().NewElement();
        ed.layer.elements().SetElementType(e, tool::Picture);
        ed.layer.elements().SetElementPicture(e, arrow);
        ed.layer.elements().SetElementOptionA(e, 1);
        ed.layer.elements().SetElementOptionB(e, 0);
        // Right and bottom are given as edges, 10 + 42 and 10 + 21, and read back as (10, 10, 52,
        // 31).
        ed.layer.elements().SetElementRect(e, 10, 10, 10 + 42, 10 + 21);
        const int id = ed.layer.elements().AppendElement(e);
        ed.layer.elements().FreeElement(e);
        QVERIFY(id > 0);
        // Appending the freed element again returns 0, the same value that marks no item.
        QCOMPARE(ed.layer.elements().AppendElement(e), 0); // freed
        QCOMPARE(*ed.layer.GetItemRect(ed.layer.CurrentLayer(), id), (ItemRect{10, 10, 52, 31}));
        QCOMPARE(ed.layer.store().find(id)->data().picture, arrow);

        // The crop frame: the whole picture less one pixel at each edge, selected, then deleted.
        const int frame = ed.addRect(1, 1, 799, 599, 1);
        // A rectangle with option B set to 1, from (1, 1) to (799, 599) on the 800 by 600 picture,
        // measuring 798 by 598.
        QVERIFY(ed.layer.SelectItem(ed.layer.CurrentLayer(), frame));
        const ItemRect r = *ed.layer.GetItemRect(ed.layer.CurrentLayer(), frame);
        QCOMPARE(QSize(r.right - r.left, r.bottom - r.top), QSize(798, 598));
        // A layer handle other than the current one is refused, even for an existing item.
        QVERIFY(!ed.layer.SelectItem(ed.layer.CurrentLayer() + 1, frame)); // stale layer
        ed.layer.DeleteSelected();
        // GetItemRect gives an empty result for the deleted id; only the picture item remains.
        QVERIFY(!ed.layer.GetItemRect(ed.layer.CurrentLayer(), frame));
        QCOMPARE(ed.layer.items().size(), size_t(1));
    }

    void copyPasteAndDelete() {
        Editor ed;
        const int a = ed.addRect(60, 50, 160, 110);
        QSignalSpy events(&ed.layer, &AnnotationLayer::OnAnnotateEvent);
        ed.layer.SelectItem(ed.layer.CurrentLayer(), a);
        ed.layer.CopySelected();
        // Copying puts both the layer's own format and an image on the system clipboard.
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat("application/x-sorvan-annotations"));
        QVERIFY(!QGuiApplication::clipboard()->image().isNull()); // other programs get a picture
        // Pasting adds a copy offset by (10, 10), from (60, 50) to (70, 60), selects only the copy
        // and reports 1004.
        ed.layer.PasteItems();
        QCOMPARE(ed.layer.items().size(), size_t(2));
        const std::vector<int> pasted = ed.layer.store().selectedIds();
        QCOMPARE(pasted.size(), size_t(1));
        QVERIFY(pasted.front() != a);
        QVERIFY(near(ed.frameOf(pasted.front()), QRectF(70, 60, 100, 60)));
        QCOMPARE(events.last().at(0).toInt(), 1004);

        // Another layer, in another view, pastes from the system clipboard.
        Editor other;
        // The second Editor has its own layer and view; pasting reads the system clipboard, so it
        // gets the item at the same (70, 60) as the first paste.
        other.layer.PasteItems();
        QCOMPARE(other.layer.items().size(), size_t(1));
        QCOMPARE(other.layer.items().front().rect, QRectF(70, 60, 100, 60));

        // Deleting the selected copy leaves the original and reports 1005; ClearItems then removes
        // the rest.
        ed.layer.DeleteSelected();
        QCOMPARE(ed.layer.items().size(), size_t(1));
        QCOMPARE(events.last().at(0).toInt(), 1005);
        ed.layer.ClearItems();
        QVERIFY(ed.layer.items().empty());
    }

    // Each operation of the program reports the change it made once, and none when it changed no
    // item. The selection events come alike whether the layer is bound to a view, whose scene notices
    // the selection, or not.
    void programOperationsReportEachChangeOnce_data() {
        // Runs once with the layer bound to the view and once with it never bound.
        QTest::addColumn<bool>("bound");
        QTest::newRow("bound to a view") << true;
        QTest::newRow("without a view") << false;
    }

    void programOperationsReportEachChangeOnce() {
        QFETCH(bool, bound);
        ScriptedDialogs dialogs;
        ImageView view;
        view.setImage(test::patternImage(400, 300));
        AnnotationLayer layer(dialogs);
        if (bound)
            layer.AttachToView(&view);
        // PrepareLayer returns the handle that SelectItem and RemoveItem below must be given.
        const int handle = layer.PrepareLayer();
        QSignalSpy changed(&layer, &AnnotationLayer::itemsChanged);
        QSignalSpy events(&layer, &AnnotationLayer::OnAnnotateEvent);
        // The last event's code and id, or (0, 0) when no event has come yet.
        auto lastEvent = [&events] {
            return events.isEmpty() ? std::pair(0, 0)
                                    : std::pair(events.last().at(0).toInt(), events.last().at(1).toInt());
        };

        // QRect takes x, y, width and height, so b covers 100..150 by 10..50; the translation
        // check below relies on this.
        const int a = layer.AppendItem(tool::Rectangle, QRect(10, 10, 50, 40));
        const int b = layer.AppendItem(tool::Ellipse, QRect(100, 10, 50, 40));
        QCOMPARE(changed.count(), 2);
        QVERIFY(layer.SelectItem(handle, a));
        QCOMPARE(lastEvent(), std::pair(1004, a));
        QVERIFY(layer.SelectItem(handle, b));
        // With the wrong handle the selection is refused, with no event or change.
        QVERIFY(!layer.SelectItem(handle + 1, b)); // not the current layer
        QCOMPARE(changed.count(), 2);              // selecting changes no item

        // Removing a is one change; a second removal of the same id returns false and reports
        // nothing.
        QVERIFY(layer.RemoveItem(handle, a));
        QVERIFY(!layer.RemoveItem(handle, a));
        QCOMPARE(changed.count(), 3);
        // Removal sends no new event, so the last one is still b's selection from before.
        QCOMPARE(lastEvent(), std::pair(1004, b)); // b is still selected

        // Copying changes no item; the paste is the fourth change and selects the new copy.
        layer.CopySelected();
        layer.PasteItems();
        QCOMPARE(changed.count(), 4);
        const std::vector<int> pasted = layer.store().selectedIds();
        QCOMPARE(pasted.size(), size_t(1));
        QCOMPARE(lastEvent(), std::pair(1004, pasted.front()));

        // Deleting the pasted copy is the fifth change and reports 1005 with 0.
        layer.DeleteSelected();
        QCOMPARE(changed.count(), 5);
        QCOMPARE(lastEvent(), std::pair(1005, 0));
        // Neither a delete with nothing selected nor adding an empty list counts as a change.
        layer.DeleteSelected(); // nothing selected
        layer.AddItems({});
        QCOMPARE(changed.count(), 5);

        // Two sample items added in one call are reported as one change, the sixth.
        layer.AddItems({sample(tool::Line, 1), sample(tool::Text, 2)});
        QCOMPARE(changed.count(), 6);
        // followPicture moves the items by the transform as one change: b's (100, 10, 150, 50)
        // moved by (5, 5) becomes (105, 15, 155, 55).
        layer.followPicture(QTransform::fromTranslate(5, 5));
        QCOMPARE(changed.count(), 7);
        QCOMPARE(*layer.GetItemRect(handle, b), (ItemRect{105, 15, 155, 55}));
        // Clearing is the eighth change; clearing an already empty layer is not reported.
        layer.ClearItems();
        QCOMPARE(changed.count(), 8);
        QVERIFY(layer.items().empty());
        layer.ClearItems(); // nothing there
        QCOMPARE(changed.count(), 8);
    }

    void mergeBurnsItemsOnlyWhereTheyAre() {
        QImage white(400, 300, QImage::Format_RGB32);
        white.fill(Qt::white);
        // A white picture, so any pixel that is not white can only come from a merged item.
        Editor ed(white);
        // Set before addRect, so the element-built rectangle picks up these tool defaults; the red
        // pixel expected at (150, 140) relies on them.
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::FillColor, 0x0000FF);
        ed.layer.tools().SetToolAttribute(tool::Rectangle, attribute::BackStyle, 2);
        ed.addRect(100, 100, 200, 180);
        // A line typed as width 0 still shows as one pixel.
        ed.layer.tools().SetToolAttribute(tool::Line, attribute::PenWidth, 0);
        // A horizontal line at y = 250 across most of the width, drawn with the pen width of 0
        // just set on the line tool.
        const int e = ed.layer.elements().NewElement();
        ed.layer.elements().SetElementType(e, tool::Line);
        ed.layer.elements().SetElementRect(e, 10, 250, 390, 250);
        ed.layer.elements().AppendElement(e);

        // Merges the items into the view's picture, which keeps its size, and leaves the layer
        // empty.
        ed.layer.MergeIntoImage(24);
        const QImage merged = ed.view.image();
        QCOMPARE(merged.size(), QSize(400, 300));
        // Inside the rectangle the fill is red, and (200, 250) on the line is not white, so width
        // 0 still drew.
        QCOMPARE(QColor(merged.pixel(150, 140)), QColor(Qt::red));
        QVERIFY(QColor(merged.pixel(200, 250)) != QColor(Qt::white));
        // Points outside both items stay white: above the box, to its right, below it, and just
        // off the line at y = 260.
        for (QPoint p : {QPoint(50, 50), QPoint(300, 140), QPoint(150, 220), QPoint(150, 260)})
            QCOMPARE(QColor(merged.pixel(p)), QColor(Qt::white));
        QVERIFY(ed.layer.items().empty()); // now part of the picture
    }

    void companionFileKeepsEveryItem_data() {
        QTest::addColumn<int>("kind");
        // One row per kind, from tool::First to tool::Last, named by its number.
        for (int k = tool::First; k <= tool::Last; ++k)
            QTest::newRow(qPrintable(QString::number(k))) << k;
    }
    void companionFileKeepsEveryItem() {
        QFETCH(int, kind);
        QImage white(300, 200, QImage::Format_RGB32);
        white.fill(Qt::white);
        Editor ed(white);
        // The second item is shifted so the two items of a kind differ in place: points by (80,
        // 10), rectangles by (100, 100).
        ItemData second = sample(kind, 1);
        if (usesPoints(kind))
            second.points.translate(80, 10);
        else
            second.rect.translate(100, 100);
        const std::vector<ItemData> saved{sample(kind, 0), second};
        // Named as the companion of a JPEG, and written with a page of the picture's own 300 by
        // 200.
        const QString path = m_dir.filePath(QStringLiteral("%1.jpg.tif").arg(kind));
        writeCompanionFile(path, saved, QSize(300, 200));

        Editor reopened(white);
        // The file is loaded into a second Editor's layer on a picture of the same size.
        reopened.layer.LoadAnnotationFile(path);
        const std::vector<ItemData> loaded = reopened.layer.items();
        QCOMPARE(loaded.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i) {
            // Font and style are compared on their own before the whole item, so a mismatch fails
            // at the field that differs.
            QCOMPARE(loaded[i].style.font, saved[i].style.font);
            QCOMPARE(loaded[i].style, saved[i].style);
            QCOMPARE(loaded[i].text, saved[i].text);
            QVERIFY(loaded[i] == saved[i]);
        }

        // The page itself shows the drawing to any TIFF viewer: transparent where nothing is drawn.
        QImageReader reader(path);
        // The same file read as an ordinary image gives the drawn page.
        const QImage page = reader.read();
        QCOMPARE(page.size(), QSize(300, 200));
        QVERIFY(page.hasAlphaChannel());
        // The far corner must be fully transparent, and at least one pixel must be drawn, so the
        // page shows the items over nothing.
        QCOMPARE(qAlpha(page.pixel(299, 199)), 0);
        bool drawn = false;
        for (int y = 0; y < page.height() && !drawn; ++y)
            for (int x = 0; x < page.width() && !drawn; ++x)
                drawn = qAlpha(page.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }

    // Large pictures get a reduced drawing of the same proportions; the items keep the picture's
    // coordinates whatever the page's size, so files written with a full-size page read the same.
    void companionPageOfLargePictures_data() {
        // Columns: the picture size the items belong to, and the page size expected in the file.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("page");
        QTest::newRow("small: the picture's size") << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("side at the limit") << QSize(1024, 100) << QSize(1024, 100);
        // The long side is cut to 1024 and the other side scaled to match, then truncated: 4000 ×
        // 1024 / 6000 = 682.67 gives 682.
        QTest::newRow("24 megapixels: reduced") << QSize(6000, 4000) << QSize(1024, 682);
        // For tall pictures the height of 8192 becomes 1024 and the width 400 × 1024 / 8192 = 50.
        QTest::newRow("tall") << QSize(400, 8192) << QSize(50, 1024);
        // A file with a 1 by 1 page carrying the item list, written by writeTiff; its items must
        // still read back unchanged.
        QTest::newRow("written by hand with another page size") << QSize(6000, 4000) << QSize(1, 1);
    }
    void companionPageOfLargePictures() {
        QFETCH(QSize, picture);
        QFETCH(QSize, page);
        ItemData box = sample(tool::Rectangle, 0);
        // An opaque red fill from one half to three quarters of the picture on each axis.
        box.optionB = 0; // filled
        box.style.backStyle = backstyle::Opaque;
        box.style.fillColor = QColor(Qt::red);
        box.rect = QRectF(picture.width() * 0.5, picture.height() * 0.5, picture.width() * 0.25,
                          picture.height() * 0.25);
        const std::vector<ItemData> saved{box};
        // currentDataTag() gives each row its own file name.
        const QString path = m_dir.filePath(QStringLiteral("grande%1.tif").arg(QTest::currentDataTag()));
        if (page == QSize(1, 1))
            writeTiff(path, itemsToXml(saved, picture));
        else
            writeCompanionFile(path, saved, picture);

        // Items are read straight from the file, without any layer.
        const std::vector<ItemData> loaded = readCompanionFile(path);
        QCOMPARE(loaded.size(), size_t(1));
        QVERIFY(loaded.front() == box);
        const QImage drawn = QImageReader(path).read();
        QCOMPARE(drawn.size(), page);
        // The 5/8 point lies inside the box, which spans 1/2 to 3/4, and must be opaque; the 1/4
        // point lies outside and must be transparent. On the 1024 by 682 page these are (640, 426)
        // and (256, 170).
        if (page != QSize(1, 1)) {
            // The box is where it is on the picture, in the page's proportions.
            QCOMPARE(qAlpha(drawn.pixel(page.width() * 5 / 8, page.height() * 5 / 8)), 255);
            QCOMPARE(qAlpha(drawn.pixel(page.width() / 4, page.height() / 4)), 0);
        }
    }

    void layerSavesAndLoadsItsOwnItems() {
        Editor ed;
        // Pen colour 0x00FFFF reads as yellow in this byte order, and is checked on the first item
        // after loading.
        ed.layer.tools().SetToolAttribute(tool::Ellipse, attribute::PenColor, 0x00FFFF);
        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Ellipse);
        ed.drag({60, 50}, {200, 150});
        ed.addRect(100, 100, 150, 150);
        const QString path = m_dir.filePath(QStringLiteral("foto.jpg.tif"));
        // The layer writes a page of the picture's full 800 by 600, under the 1024 limit seen in
        // the large-picture test.
        ed.layer.SaveAnnotationFile(path);
        QCOMPARE(QImageReader(path).size(), QSize(800, 600));

        // A new PrepareLayer starts an empty layer, so the load below is the only source of items.
        ed.layer.PrepareLayer();
        QVERIFY(ed.layer.items().empty());
        ed.layer.LoadAnnotationFile(path);
        QCOMPARE(ed.layer.items().size(), size_t(2));
        // items() lists the dragged ellipse first, then the rectangle added after it.
        QCOMPARE(ed.layer.items().front().style.penColor, QColor(Qt::yellow));
    }

    void unreadableCompanionChangesNothing_data() {
        // A null QByteArray makes the test write bytes that are not a TIFF; an empty one writes a
        // TIFF with no description.
        QTest::addColumn<QByteArray>("description"); // null: not a TIFF at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a TIFF") << QByteArray() << "não é um arquivo TIFF válido";
        QTest::newRow("TIFF from elsewhere, no item list")
            << QByteArray("") << "não contém a lista de anotações";
        QTest::newRow("description of another program")
            << QByteArray("<other/>") << "não é uma lista de anotações";
        QTest::newRow("newer format")
            << QByteArray("<sorvan-annotations version=\"99\"/>") << "versão mais nova";
        // A known kind with a non-numeric id, for which the message names the attribute.
        QTest::newRow("damaged item")
            << QByteArray("<sorvan-annotations version=\"1\"><item kind=\"4098\" "
                          "id=\"x\" option-a=\"1\" option-b=\"0\"/></sorvan-annotations>")
            << "valor inválido em \"id\"";
    }
    void unreadableCompanionChangesNothing() {
        QFETCH(QByteArray, description);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(QStringLiteral("ruim%1.tif").arg(QTest::currentDataTag()));
        if (description.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("GIF89a this is no annotation file");
        } else {
            writeTiff(path, description);
        }
        Editor ed;
        // One item exists before the failed load, and it must still be the only one afterwards.
        ed.addRect(10, 10, 50, 50);
        // A refused file must throw Error; QFAIL catches the case where the load returns normally.
        try {
            ed.layer.LoadAnnotationFile(path);
            QFAIL("an unreadable companion must be refused");
        } catch (const Error& e) {
            // The message must start with the common prefix and contain the row's reason.
            QVERIFY2(e.message().startsWith("Não foi possível ler o arquivo de anotações"),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QCOMPARE(ed.layer.items().size(), size_t(1));
    }

    void paletteMenuOnRightClickReportsTheEntry() {
        Editor ed;
        ed.layer.palette().setInUse(true);
        // Entries are added to the palette and enabled per group and tool; when triggered, their
        // numbers come back through OnPaletteMenuSelect.
        ed.layer.palette().addEntry({2, tool::Rectangle, 1, 0, QStringLiteral("Set pen color"), 0, 0});
        ed.layer.palette().addEntry({2, tool::Rectangle, 1, 1000, QStringLiteral("Red"), 1, 0x0000FF});
        ed.layer.palette().addEntry({2, tool::Rectangle, 1, 1001, QStringLiteral("Black"), 1, 0});
        ed.layer.palette().addEntry({2, tool::Stamp, 10, 0, QStringLiteral("Set stamp text..."), 10, 0});
        ed.layer.palette().enable(2, tool::Rectangle, true);
        ed.layer.palette().enable(2, tool::Stamp, true);
        QSignalSpy chosen(&ed.layer, &AnnotationLayer::OnPaletteMenuSelect);

        // The selection tool has no palette.
        QTest::mouseClick(ed.port(), Qt::RightButton, {}, ed.at({100, 100}));
        // A right click while the selection tool is current opens no palette menu.
        QVERIFY(!ed.layer.palette().menu());

        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Rectangle);
        // With the rectangle tool, a right click opens the menu and draws nothing.
        QTest::mouseClick(ed.port(), Qt::RightButton, {}, ed.at({100, 100}));
        QMenu* menu = ed.layer.palette().menu();
        QVERIFY(menu);
        QVERIFY(ed.layer.items().empty()); // a right click draws nothing
        // The first action carries a submenu titled after the "Set pen color" entry, holding the
        // two colour entries.
        QMenu* pen = menu->actions().front()->menu();
        QVERIFY(pen);
        QCOMPARE(pen->title(), QStringLiteral("Set pen color"));
        QCOMPARE(pen->actions().size(), 2);
        // Triggering "Black" sends the tool and the entry's numbers 2, 1001, 1 and 0 back through
        // the signal.
        pen->actions().at(1)->trigger();
        QCOMPARE(chosen.count(), 1);
        const QList<QVariant> args = chosen.takeFirst();
        QCOMPARE(args.at(0).toInt(), tool::Rectangle);
        QCOMPARE(args.at(1).toInt(), 2);
        QCOMPARE(args.at(2).toInt(), 1001);
        QCOMPARE(args.at(3).toInt(), 1);
        QCOMPARE(args.at(4).toLongLong(), 0);

        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Stamp);
        // showPaletteMenu can also be called directly; the stamp menu holds its single entry,
        // which reports 10.
        menu = ed.layer.showPaletteMenu(tool::Stamp, QPoint());
        QCOMPARE(menu->actions().size(), 1);
        menu->actions().front()->trigger();
        QCOMPARE(chosen.takeFirst().at(3).toInt(), 10);

        ed.layer.palette().setInUse(false);
        // With the palette not in use, no menu is shown; the ellipse tool never had entries
        // enabled, so it gets none either.
        QVERIFY(!ed.layer.showPaletteMenu(tool::Rectangle, QPoint()));
        QVERIFY(!ed.layer.showPaletteMenu(tool::Ellipse, QPoint())); // never enabled
    }

    void colourAndFontChoosersSetToolDefaults() {
        Editor ed;
        // answerColor and answerFont script the next chooser's result, and the choice goes into
        // the tool's defaults.
        ed.dialogs.answerColor(QColor(Qt::magenta));
        ed.layer.ShowColorChooser(ed.layer.CurrentLayer(), tool::Text, attribute::TextColor, 0);
        QCOMPARE(ed.layer.tools().toolStyle(tool::Text).textColor, QColor(Qt::magenta));
        QFont chosen(QStringLiteral("Courier New"));
        chosen.setPixelSize(30);
        ed.dialogs.answerFont(chosen);
        ed.layer.ShowFontChooser(ed.layer.CurrentLayer(), tool::Stamp, 0);
        QCOMPARE(ed.layer.tools().toolStyle(tool::Stamp).font, chosen);
        // Cancelled choosers change nothing.
        ed.layer.ShowColorChooser(ed.layer.CurrentLayer(), tool::Text, attribute::TextColor, 0);
        // The second calls come with no scripted answer; the colour prompt count of 2 shows that
        // both colour calls reached the dialogs.
        ed.layer.ShowFontChooser(ed.layer.CurrentLayer(), tool::Stamp, 0);
        QCOMPARE(ed.layer.tools().toolStyle(tool::Text).textColor, QColor(Qt::magenta));
        QCOMPARE(ed.layer.tools().toolStyle(tool::Stamp).font, chosen);
        QCOMPARE(ed.dialogs.prompts(ScriptedDialogs::Kind::Color).size(), size_t(2));
    }

    void stampTextIsEditedInPlace() {
        Editor ed;
        // The stamp is placed with a short text so its width can be compared after editing.
        ed.layer.tools().setDefaultStampText(QStringLiteral("HE"));
        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Stamp);
        ed.click({100, 100});
        const int id = ed.layer.items().front().id;
        const double narrow = ed.frameOf(id).width();
        ed.layer.SelectTool(ed.layer.CurrentLayer(), tool::Selection);
        // A double click on the stamp with the selection tool opens its in-place editor.
        QTest::mouseDClick(ed.port(), Qt::LeftButton, {}, ed.at(ed.frameOf(id).center()));
        QVERIFY(ed.layer.textEditing().editor());
        QTest::keyClicks(ed.layer.textEditing().editor(), QStringLiteral("Biopsia"));
        // Escape drops the typed text, so both the old text and the old width stay.
        QTest::keyClick(ed.layer.textEditing().editor(), Qt::Key_Escape); // cancelled: the old text stays
        QCOMPARE(ed.layer.store().find(id)->data().text, QStringLiteral("HE"));
        QCOMPARE(ed.frameOf(id).width(), narrow);

        QTest::mouseDClick(ed.port(), Qt::LeftButton, {}, ed.at(ed.frameOf(id).center()));
        QTest::keyClicks(ed.layer.textEditing().editor(), QStringLiteral("Biopsia de pele"));
        // Control+Return commits and closes the editor, and the frame widens to fit the longer
        // text.
        QTest::keyClick(ed.layer.textEditing().editor(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!ed.layer.textEditing().editor());
        QCOMPARE(ed.layer.store().find(id)->data().text, QStringLiteral("Biopsia de pele"));
        QVERIFY(ed.frameOf(id).width() > narrow); // the stamp grows with its text
    }

    void switchesLayersAndPointerDecideWhoTakesTheMouse() {
        Editor ed;
        ed.addRect(10, 10, 50, 50);
        const int first = ed.layer.CurrentLayer();
        // A second PrepareLayer gives a new handle and an empty layer, without the first
        // rectangle.
        const int second = ed.layer.PrepareLayer();
        QVERIFY(second != first);
        QVERIFY(ed.layer.items().empty());
        // The old handle no longer selects tools, so the current tool stays the selection tool.
        ed.layer.SelectTool(first, tool::Rectangle); // stale handle: ignored
        QCOMPARE(ed.layer.currentTool(), tool::Selection);

        ed.layer.SelectTool(second, tool::Rectangle);
        // With the control switch off, a drag with the rectangle tool draws nothing.
        ed.layer.SetControlSwitch(false);
        ed.drag({60, 50}, {160, 120});
        QVERIFY(ed.layer.items().empty());
        ed.layer.SetControlSwitch(true);

        // While the view waits to place an arrow, the press is the view's, not a drawing.
        QSignalSpy down(&ed.view, &ImageView::MouseDown);
        // While the view shows the place-arrow pointer, the press goes to the view: it emits
        // MouseDown once and the layer draws nothing.
        ed.view.setMousePointer(ImageView::PlaceArrowPointer);
        ed.drag({60, 50}, {160, 120});
        QVERIFY(ed.layer.items().empty());
        QCOMPARE(down.count(), 1);
        ed.view.setMousePointer(ImageView::NormalPointer);
        // Back at the normal pointer, the same drag draws one rectangle.
        ed.drag({60, 50}, {160, 120});
        QCOMPARE(ed.layer.items().size(), size_t(1));

        ed.layer.AttachToView(nullptr); // unbound: the view's presses are no longer the layer's
        // Only the one earlier rectangle remains after the unbound drag.
        ed.drag({60, 50}, {160, 120});
        QCOMPARE(ed.layer.items().size(), size_t(1));
    }

    void layerOutlivesItsView() {
        ScriptedDialogs dialogs;
        AnnotationLayer layer(dialogs);
        {
            // The view lives only in this block, while the layer declared outside it survives the
            // view's destruction.
            ImageView view;
            view.setImage(test::patternImage(100, 100));
            layer.AttachToView(&view);
            layer.PrepareLayer();
            const int e = layer.elements().NewElement();
            layer.elements().SetElementType(e, tool::Ellipse);
            layer.elements().SetElementRect(e, 10, 10, 50, 50);
            // Appends an ellipse and selects it in one step, using the returned id.
            layer.SelectItem(layer.CurrentLayer(), layer.elements().AppendElement(e));
        }
        // Once the view is destroyed, the layer no longer refers to it, yet it keeps its item and
        // can still delete the selected one.
        QVERIFY(!layer.view());
        QCOMPARE(layer.items().size(), size_t(1));
        layer.DeleteSelected();
        QVERIFY(layer.items().empty());
    }
};

// QTEST_MAIN builds the application and runs each private slot; the moc include supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestAnnotation)
#include "test_annotation.moc"
