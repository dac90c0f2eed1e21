// The tip dialog: one text with a box "don't show this again". Suppressed texts are kept
// back to back as GBK bytes in appFolder/tishin.dat, which only ever grows.
#pragma once

#include <QDialog>

#include <filesystem>
#include <string>

class QCheckBox;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace ui {

class TAutotsForm : public QDialog {
    Q_OBJECT
public:
    // Loads tishin.dat into the suppression store; a missing or unreadable file means
    // nothing is suppressed.
    TAutotsForm(QWidget* parent, std::filesystem::path appFolder);

    // True when the store holds the text's GBK bytes as one contiguous run. A text GBK
    // cannot hold can never have been stored, so it is not suppressed.
    bool IsTipSuppressed(const std::string& utf8Text) const;
    // Shows the text; below 2048 GBK bytes it also becomes the text that the box suppresses.
    void SetTipText(const std::string& utf8Text);
    const std::string& CurrentTextGbk() const { return currentText_; }

    // "确定(&Y)": with the box checked, appends the current text to the store and saves the
    // whole store (a write failure is ignored); then closes.
    void Button2Click();

    // The pattern of every use: unless suppressed, set the text and show it modally.
    // True when the dialog was shown.
    static bool ShowUnlessSuppressed(QWidget* parent, const std::filesystem::path& appFolder,
                                     const std::string& utf8Text);

    static constexpr size_t kMaxTipBytes = 2047;

    QFrame* Panel1;
    QPlainTextEdit* Memo4;
    QCheckBox* CheckBox1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::filesystem::path storePath_;
    std::string store_;       // whole content of tishin.dat
    std::string currentText_; // GBK
};

// The start-up notice shown at program start unless suppressed.
std::string StartupNoticeText();

} // namespace ui
