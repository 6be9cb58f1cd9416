// The pane's default style sheet: how HTML elements look before a page styles them.
#include "platform/html/pane_document.h"

// Supplies the base rules that give elements their display type, spacing and control sizes. The
// returned pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed. Sizes in em follow the element's own font size, except for font-size itself, which
// follows the parent's: in a 14px body an h1 is 28px high with margins of 0.67 * 28, about 18.8px.
// CollapseNestedMargins later moves such margins from first and last children to their parents.
const char* PaneMasterStyleSheet() {
    // The raw string ends only at the closing parenthesis followed by css and a quote, so the
    // quotes in the attribute selectors need no escaping; a C++ comment placed inside would become
    // part of the sheet. Where rules overlap, the more specific one wins: input[type="checkbox"]
    // cuts the general 150 by 20 input to 14 by 14, and ul ul drops the 1em margins of ul. Button
    // and textarea text is transparent: it still takes part in layout but does not show.
    return R"css(
html { display: block; }
head, script, style, title, meta, link, base, noscript, template, option, datalist,
param, area, map { display: none; }
body { display: block; margin: 8px; color: #000000; font-family: sans-serif; font-size: 14px;
  line-height: 1.25; }
p, div, address, blockquote, center, dl, dt, dd, fieldset, form, frameset, h1, h2, h3, h4,
h5, h6, hr, menu, ol, ul, pre, section, article, aside, header, footer, nav, main, figure,
figcaption, details, summary, legend { display: block; }
li { display: list-item; }
p, blockquote, dl, ol, ul, pre, fieldset, figure { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
ol, ul, menu { padding-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
ul ul, ol ul { list-style-type: circle; }
ol ol, ol ul, ul ol, ul ul { margin-top: 0; margin-bottom: 0; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 0.83em 0; font-weight: bold; }
h4 { font-size: 1em; margin: 1.12em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.5em 0; font-weight: bold; }
h6 { font-size: 0.75em; margin: 1.67em 0; font-weight: bold; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
tt, code, kbd, samp, pre { font-family: monospace; }
pre, xmp, listing, plaintext { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: 0.83em; }
sub { vertical-align: sub; position: relative; top: 0.3em; }
sup { vertical-align: super; position: relative; top: -0.45em; }
center { text-align: center; }
hr { border: 1px inset #a0a0a0; margin: 0.5em auto; }
a:link, a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
br { display: block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
input { display: inline-block; width: 150px; height: 20px; margin: 1px 2px;
  border: 1px solid #808080; vertical-align: middle; }
input[type="hidden"] { display: none; }
input[type="checkbox"], input[type="radio"] { width: 14px; height: 14px; border: none; }
input[type="submit"], input[type="reset"], input[type="button"], input[type="image"]
{ width: 80px; height: 22px; }
select { display: inline-block; width: 140px; height: 22px; margin: 1px 2px;
  border: 1px solid #808080; overflow: hidden; vertical-align: middle; }
textarea { display: inline-block; width: 300px; height: 80px; margin: 1px 2px;
  border: 1px solid #808080; overflow: hidden; color: transparent; white-space: pre; }
button { display: inline-block; margin: 1px 2px; padding: 2px 6px;
  border: 1px outset #c0c0c0; background-color: #e0e0e0; vertical-align: middle;
  color: transparent; }
frame, iframe, object, embed, applet { display: none; }
)css";
}
