#include "editing/page/colourpage.h"

#include "editing/colour/colourcorrection.h"
#include "editing/page/panewidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace sorvan::editing {

namespace {

ColourSliders valuesOf(const std::array<QSlider*, 6>& sliders) {
    ColourSliders v;
    v.brightness = sliders[0]->value();
    v.contrast = sliders[1]->value();
    v.gamma = sliders[2]->value();
    v.hue = sliders[3]->value();
    v.saturation = sliders[4]->value();
    v.lightness = sliders[5]->value();
    return v;
}

} // namespace

ColourPage buildColourPage(ColourCorrection& correction, QWidget* parent) {
    ColourPage colour;
    auto* page = new QWidget(parent);
    colour.page = page;
    page->setObjectName(QStringLiteral("JvPanelPageCor"));
    page->setAccessibleName(QStringLiteral("Correção de Cor"));
    QVBoxLayout* layout = pageColumn(page);
    // `built` is the label as the page is built, `text` its caption once the value changed: the
    // lightness label starts with the laboratory's own spelling "Luminosidada".
    const struct {
        const char *slider, *caption, *built, *text;
        int minimum, maximum, neutral;
    } sliders[] = {{"sdBrilho", "lbBrilho", "Brilho: ", "Brilho: ", -100, 100, 0},
                   {"sdContraste", "lbContraste", "Contraste: ", "Contraste: ", -100, 100, 0},
                   {"sdGamma", "lbGamma", "Gamma: ", "Gamma: ", 1, 500, 100},
                   {"sdHue", "lbHue", "Hue: ", "Hue: ", -100, 100, 0},
                   {"sdSaturacao", "lbSaturacao", "Saturação: ", "Saturação: ", -100, 100, 0},
                   {"sdLuminosidade", "lbLuminosidade", "Luminosidada: ", "Luminosidade: ", -100, 100, 0}};
    std::array<QLabel*, 6> captions{};
    for (int i = 0; i < 6; ++i) {
        const auto& d = sliders[i];
        auto* slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(QString::fromLatin1(d.slider));
        slider->setRange(d.minimum, d.maximum);
        slider->setValue(d.neutral);
        slider->setSingleStep(1);
        slider->setPageStep(10);
        auto* caption = new QLabel(QString::fromUtf8(d.built) + QString::number(d.neutral), page);
        caption->setObjectName(QString::fromLatin1(d.caption));
        caption->setBuddy(slider);
        slider->setAccessibleName(QString::fromUtf8(d.text).chopped(2));
        colour.sliders[i] = slider;
        captions[i] = caption;
        layout->addWidget(slider);
        layout->addWidget(caption);
    }

    // Applied when the user lets go of a slider; a step by the keyboard is let go at once. Each
    // application takes the six values as they stand.
    const std::array<QSlider*, 6> all = colour.sliders;
    auto apply = [&correction, all] { correction.apply(valuesOf(all)); };
    for (int i = 0; i < 6; ++i) {
        QSlider* slider = all[i];
        QObject::connect(slider, &QSlider::sliderReleased, page, apply);
        QObject::connect(
            slider, &QSlider::valueChanged, page,
            [slider, caption = captions[i], text = QString::fromUtf8(sliders[i].text), apply](int v) {
                caption->setText(text + QString::number(v));
                if (!slider->isSliderDown())
                    apply();
            });
    }
    // The correction went back to neutral (a new picture, a new base): the sliders and their captions
    // show its values, without applying anything.
    QObject::connect(&correction, &ColourCorrection::neutralised, page, [&correction, all, captions] {
        const ColourSliders& v = correction.values();
        const int values[] = {v.brightness, v.contrast, v.gamma, v.hue, v.saturation, v.lightness};
        for (int i = 0; i < 6; ++i) {
            {
                QSignalBlocker block(all[i]);
                all[i]->setValue(values[i]);
            }
            const QString text = captions[i]->text();
            captions[i]->setText(text.left(text.indexOf(u':') + 2) + QString::number(values[i]));
        }
    });

    colour.JvXPButton1 = new QPushButton(QStringLiteral("Corrigir visualizando"), page);
    colour.JvXPButton1->setObjectName(QStringLiteral("JvXPButton1"));
    layout->addSpacing(8);
    layout->addWidget(colour.JvXPButton1);
    layout->addStretch(1);
    return colour;
}

} // namespace sorvan::editing
