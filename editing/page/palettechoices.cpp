/*
 * Fills each annotation tool's palette menu and turns a chosen entry into a change of that tool's
 * defaults. buildPaletteMenus picks the groups for each tool from ToolHasAttribute and from the
 * tool itself, and stores each entry's attribute as user1 and, for value entries, its value as
 * user2. Notate1PaletteMenuSelect reads those two fields back: command attributes open a chooser
 * or an input box, and any other positive attribute is set directly with its value.
 */
#include "editing/page/palettechoices.h"

#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"

#include <array>
#include <utility>

namespace sorvan::editing {

namespace {

constexpr int kMenu = 2;

// The palette's colours, as colour values 0x00BBGGRR.
constexpr std::array<std::pair<const char*, qint64>, 7> kColours{{{"Red", 0x0000FF},
                                                                  {"Green", 0x008000},
                                                                  {"Blue", 0xFF0000},
                                                                  {"Yellow", 0x00FFFF},
                                                                  {"Magenta", 0xFF00FF},
                                                                  {"Black", 0x000000},
                                                                  {"White", 0xFFFFFF}}};

constexpr std::array<std::pair<const char*, qint64>, 3> kBackStyles{
    {{"Transparent", backstyle::Transparent},
     {"Opaque", backstyle::Opaque},
     {"Translucent", backstyle::Translucent}}};

} // namespace

void buildPaletteMenus(AnnotationLayer& layer) {
    // Ids start at 1000 and the counter lives outside the tool loop, so ids keep counting across
    // tools: if the first tool with a pen width gets widths 1 to 5 as ids 1000 to 1004, the next
    // value entry of any tool gets 1005.
    int n = 1000;
    // Walks each tool value from tool::Text through tool::Ruler, inclusive; the lambdas capture t
    // and n by reference, so they act on the current tool and advance the shared id counter.
    for (int t = tool::Text; t <= tool::Ruler; ++t) {
        auto title = [&](int group, const char* text) {
            // A heading carries id 0 and user1 0, which Notate1PaletteMenuSelect ignores.
            layer.palette().addEntry({kMenu, t, group, 0, QString::fromLatin1(text), 0, 0});
        };
        auto entry = [&](int group, const QString& text, qint64 value) {
            layer.palette().addEntry({kMenu, t, group, n++, text, group, value});
        };
        auto command = [&](int group, const char* text) {
            // A command carries id 0 but its attribute as user1, so choosing it reaches the
            // matching case of the select switch.
            layer.palette().addEntry({kMenu, t, group, 0, QString::fromLatin1(text), group, 0});
        };
        auto colours = [&](int group, const char* text) {
            title(group, text);
            for (const auto& [name, value] : kColours)
                entry(group, QString::fromLatin1(name), value);
        };

        if (ToolHasAttribute(t, attribute::PenWidth)) {
            title(attribute::PenWidth, "Set pen width");
            for (int width = 1; width <= 5; ++width)
                entry(attribute::PenWidth, QString::number(width), width);
        }
        if (ToolHasAttribute(t, attribute::PenColor))
            colours(attribute::PenColor, "Set pen color");
        if (ToolHasAttribute(t, attribute::FillColor))
            colours(attribute::FillColor, "Set fill color");
        if (ToolHasAttribute(t, attribute::BackColor))
            colours(attribute::BackColor, "Set back color");
        if (ToolHasAttribute(t, attribute::BackStyle)) {
            title(attribute::BackStyle, "Set BackStyle");
            for (const auto& [name, value] : kBackStyles)
                entry(attribute::BackStyle, QString::fromLatin1(name), value);
        }
        if (t == tool::Stamp) {
            command(attribute::StampText, "Set stamp text...");
            command(attribute::Font, "Set stamp font...");
        }
        if (t == tool::Text) {
            command(attribute::TextColor, "Set text color...");
            command(attribute::Font, "Set text font...");
        }
        if (t == tool::Button) {
            command(attribute::Font, "Set button font...");
            command(attribute::ButtonCaption, "Set button caption...");
        }
        // The menu is enabled once all its entries are in, even for a tool that received none.
        layer.palette().enable(kMenu, t, true);
    }
}

void Notate1PaletteMenuSelect(AnnotationLayer& layer, Dialogs& dialogs, QWidget* window, int tool, int user1,
                              qint64 user2) {
    // user1 is the attribute the entry was built with; only these four attributes get their own
    // handling, and every other positive one is a plain value entry.
    switch (user1) {
    case attribute::TextColor:
        layer.ShowColorChooser(layer.CurrentLayer(), tool, attribute::TextColor, 0);
        return;
    case attribute::StampText: {
        // An empty answer keeps the text the stamp had.
        const QString text =
            dialogs.inputBox(window, QStringLiteral("Stamp Text"), QStringLiteral("New Stamp text:"),
                             layer.tools().DefaultStampText());
        if (!text.isEmpty())
            layer.tools().setDefaultStampText(text);
        return;
    }
    case attribute::Font:
        layer.ShowFontChooser(layer.CurrentLayer(), tool, 0);
        return;
    case attribute::ButtonCaption: {
        const QString text =
            dialogs.inputBox(window, QStringLiteral("Button Caption"), QStringLiteral("New Button caption:"),
                             layer.tools().DefaultButtonText());
        if (!text.isEmpty())
            layer.tools().setDefaultButtonText(text);
        return;
    }
    default:
        // Headings (user1 0) and any non-positive user1 change nothing; a pen width entry of 3
        // calls SetToolAttribute(tool, PenWidth, 3).
        if (user1 > 0)
            layer.tools().SetToolAttribute(tool, user1, user2);
        return;
    }
}

} // namespace sorvan::editing
