// The font metrics `ex` and `ch` stand for (a font's x-height and the advance of its
// "0"), asked of the measurer the page is laid out with: the toolkit's fonts in the
// window, the fixed metrics headless. So the units agree with the text as it is drawn.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "platform/engine/computed_style.h"
#include "platform/engine/text_metrics.h"

class MeasuredFontMetrics : public engine::FontMetricsQuery {
  public:
    // The measurer to ask (it must outlive its use here); the answers kept so far go.
    void Use(engine::TextMeasurer* measurer);
    float XHeight(const engine::ComputedStyle& style) const override;
    float ZeroWidth(const engine::ComputedStyle& style) const override;

  private:
    struct Answer {
        float xHeight = 0, zeroWidth = 0;
    };
    // A page names few fonts and the cascade asks for each element: the answers are kept
    // per font (a bounded number of them).
    const Answer& Of(const engine::ComputedStyle& style) const;
    using Key = std::tuple<std::string, float, uint16_t, bool, bool>;
    engine::TextMeasurer* m_measurer = nullptr;
    mutable std::map<Key, Answer> m_answers;
};
