// The x-height and the width of "0" of a style's font, from the pane's measurer.
#include "platform/html/engine_font_metrics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/text_run.h"

namespace {
constexpr size_t kMaxAnswers = 1024;
} // namespace

void MeasuredFontMetrics::Use(engine::TextMeasurer* measurer) {
    if (measurer != m_measurer)
        m_answers.clear();
    m_measurer = measurer;
}

float MeasuredFontMetrics::XHeight(const engine::ComputedStyle& style) const {
    return Of(style).xHeight;
}

float MeasuredFontMetrics::ZeroWidth(const engine::ComputedStyle& style) const {
    return Of(style).zeroWidth;
}

const MeasuredFontMetrics::Answer&
MeasuredFontMetrics::Of(const engine::ComputedStyle& style) const {
    const engine::FontDesc font = engine::FontOf(style);
    Key key{std::string(font.family), font.size, font.weight, font.italic, font.small_caps};
    auto it = m_answers.find(key);
    if (it != m_answers.end())
        return it->second;
    if (m_answers.size() >= kMaxAnswers) // a page of countless sizes: begin again
        m_answers.clear();
    // Half an em where the measurer has no answer (or a senseless one).
    const float half = std::isfinite(font.size) ? std::max(font.size, 0.f) * 0.5f : 0.f;
    Answer answer{half, half};
    if (m_measurer) {
        const float x = m_measurer->Metrics(font).x_height;
        const float zero = m_measurer->Width(font, "0");
        if (std::isfinite(x) && x > 0)
            answer.xHeight = x;
        if (std::isfinite(zero) && zero > 0)
            answer.zeroWidth = zero;
    }
    return m_answers.emplace(std::move(key), answer).first->second;
}
