/*
 * Builds a context menu for every annotation tool from the attributes that tool has, and handles
 * the choice of one of its entries. For each tool, montarMenusPaleta adds headings and value
 * entries for pen width, the pen, fill and back colours and back style, plus command entries for
 * the stamp, text and button tools. Each entry stores its attribute as user1 and its value as
 * user2. Notate1PaletteMenuSelect dispatches on user1: four attributes open a chooser or a prompt,
 * and any other positive one is applied with user2 as the value.
 */
#include "editing/palettechoices.h"

#include "platform/annotation/annotationlayer.h"
#include "platform/dialogs/dialogs.h"

#include <array>
#include <utility>

namespace sorvan::editing {

namespace {

constexpr int kMenu = 2;

// The palette's colours, as colour values 0x00BBGGRR.
constexpr std::array<std::pair<const char*, qint64>, 7> kCores{{{"Red", 0x0000FF},
                                                                {"Green", 0x008000},
                                                                {"Blue", 0xFF0000},
                                                                {"Yellow", 0x00FFFF},
                                                                {"Magenta", 0xFF00FF},
                                                                {"Black", 0x000000},
                                                                {"White", 0xFFFFFF}}};

constexpr std::array<std::pair<const char*, qint64>, 3> kEstilosFundo{
    {{"Transparent", backstyle::Transparent},
     {"Opaque", backstyle::Opaque},
     {"Translucent", backstyle::Translucent}}};

} // namespace

void montarMenusPaleta(AnnotationLayer& layer) {
    // n is shared by all tools and only value entries advance it, so ids never repeat: five pen
    // widths take 1000 to 1004 and the first colour after them takes 1005.
    int n = 1000;
    for (int t = tool::Text; t <= tool::Ruler; ++t) {
        auto titulo = [&](int grupo, const char* texto) {
            layer.AddPaletteEntry(kMenu, t, grupo, 0, QString::fromLatin1(texto), 0, 0);
        };
        auto entrada = [&](int grupo, const QString& texto, qint64 valor) {
            // Only value entries get a real id and a value; user1 repeats the group so the select
            // handler knows the attribute.
            layer.AddPaletteEntry(kMenu, t, grupo, n++, texto, grupo, valor);
        };
        auto comando = [&](int grupo, const char* texto) {
            layer.AddPaletteEntry(kMenu, t, grupo, 0, QString::fromLatin1(texto), grupo, 0);
        };
        auto cores = [&](int grupo, const char* texto) {
            titulo(grupo, texto);
            for (const auto& [nome, valor] : kCores)
                entrada(grupo, QString::fromLatin1(nome), valor);
        };

        // Groups appear in a fixed order for each tool: pen width, pen colour, fill colour, back
        // colour and back style, then the tool's own commands.
        if (AnnotationLayer::ToolHasAttribute(t, attribute::PenWidth)) {
            titulo(attribute::PenWidth, "Set pen width");
            for (int largura = 1; largura <= 5; ++largura)
                entrada(attribute::PenWidth, QString::number(largura), largura);
        }
        if (AnnotationLayer::ToolHasAttribute(t, attribute::PenColor))
            cores(attribute::PenColor, "Set pen color");
        if (AnnotationLayer::ToolHasAttribute(t, attribute::FillColor))
            cores(attribute::FillColor, "Set fill color");
        if (AnnotationLayer::ToolHasAttribute(t, attribute::BackColor))
            cores(attribute::BackColor, "Set back color");
        if (AnnotationLayer::ToolHasAttribute(t, attribute::BackStyle)) {
            titulo(attribute::BackStyle, "Set BackStyle");
            for (const auto& [nome, valor] : kEstilosFundo)
                entrada(attribute::BackStyle, QString::fromLatin1(nome), valor);
        }
        if (t == tool::Stamp) {
            comando(attribute::StampText, "Set stamp text...");
            comando(attribute::Font, "Set stamp font...");
        }
        if (t == tool::Text) {
            comando(attribute::TextColor, "Set text color...");
            comando(attribute::Font, "Set text font...");
        }
        if (t == tool::Button) {
            comando(attribute::Font, "Set button font...");
            comando(attribute::ButtonCaption, "Set button caption...");
        }
        // The menu is enabled unconditionally after filling, so a tool with no matching attribute
        // still gets an enabled menu with no entries.
        layer.EnablePaletteMenu(kMenu, t, true);
    }
}

void Notate1PaletteMenuSelect(AnnotationLayer& layer, Dialogs& dialogs, QWidget* janela, int tool, int user1,
                              qint64 user2) {
    switch (user1) {
    case attribute::TextColor:
        layer.ShowColorChooser(layer.CurrentLayer(), tool, attribute::TextColor, 0);
        return;
    case attribute::StampText: {
        // An empty answer keeps the text the stamp had.
        const QString texto = dialogs.inputBox(janela, QStringLiteral("Stamp Text"),
                                               QStringLiteral("New Stamp text:"), layer.DefaultStampText());
        // The prompt opens on the current default, so accepting it unchanged writes the same text
        // back.
        if (!texto.isEmpty())
            layer.setDefaultStampText(texto);
        return;
    }
    case attribute::Font:
        layer.ShowFontChooser(layer.CurrentLayer(), tool, 0);
        return;
    case attribute::ButtonCaption: {
        const QString texto =
            dialogs.inputBox(janela, QStringLiteral("Button Caption"), QStringLiteral("New Button caption:"),
                             layer.DefaultButtonText());
        // Same rule as for the stamp text: only a non-empty caption replaces the default.
        if (!texto.isEmpty())
            layer.setDefaultButtonText(texto);
        return;
    }
    default:
        // A heading's user1 of 0 stops here; a colour entry such as Red under PenColor applies
        // 0x0000FF as the tool's pen colour.
        if (user1 > 0)
            layer.SetToolAttribute(tool, user1, user2);
        return;
    }
}

} // namespace sorvan::editing
