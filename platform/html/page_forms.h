// The forms of a page, their fields as the user left them, and what a submission sends.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FormOption {
    std::string text, value;
    bool selected = false;
};

struct FormField {
    enum class Kind {
        Text,
        Password,
        Hidden,
        CheckBox,
        Radio,
        Submit,
        Reset,
        Button,
        Image,
        Select,
        TextArea,
        File
    };
    Kind kind = Kind::Text;
    std::string name, value; // value: the current text, or the value sent when checked
    bool checked = false;
    bool disabled = false;
    bool multiple = false; // select
    std::vector<FormOption> options;
    std::string label; // button text
};

struct PaneForm {
    std::string action, method; // method lower case: "get" or "post"
    std::vector<FormField> fields;
};

struct FormSubmission {
    std::string target;
    std::optional<std::string> postData; // set for POST forms
};

// Builds what a submission sends: the successful fields in order, urlencoded (values
// in Windows-1252 when the page was, else UTF-8); `submitter` is the index of the
// activated submit button, -1 for none.
FormSubmission BuildSubmission(const PaneForm& form, int submitter, bool windows1252);
std::string UrlEncodeFormValue(std::string_view utf8, bool windows1252);
