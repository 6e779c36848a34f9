// CheckBox (a tick box before its text) and CheckButton (an on/off switch after its text).
// Both are toggle buttons. Theme icons: "checked", "unchecked", "checked_disabled",
// "unchecked_disabled" (types "CheckBox" / "CheckButton"); without icons a plain shape is drawn.
// The text sits on the left, styles and colours are the Button ones of the type.
#pragma once

#include "engine/ui/button.h"

namespace engine {

class CheckBox : public Button {
public:
    CheckBox();
    explicit CheckBox(std::string text);
    const char* type_name() const override { return "CheckBox"; }
    glm::vec2 get_minimum_size() const override;

protected:
    void on_draw() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;
    std::shared_ptr<Texture> state_icon() const;
    virtual glm::vec2 default_icon_size() const { return {16, 16}; }
    virtual void draw_default_icon(const Rect2& r);
    virtual bool icon_after_text() const { return false; }
};

class CheckButton : public CheckBox {
public:
    CheckButton();
    explicit CheckButton(std::string text);
    const char* type_name() const override { return "CheckButton"; }

protected:
    void append_theme_types(std::vector<std::string_view>& out) const override;
    glm::vec2 default_icon_size() const override { return {38, 20}; }
    void draw_default_icon(const Rect2& r) override;
    bool icon_after_text() const override { return true; }
};

} // namespace engine
