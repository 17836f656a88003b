#include "components/widgets/labeled_textbox.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QtMath>

#include "components/widgets/text_filters.h"

LabeledTextBox::LabeledTextBox(const QString& label, QWidget* parent)
    : LabeledTextBox(label, Options{}, parent) {}

LabeledTextBox::LabeledTextBox(const QString& label, const Options& options, QWidget* parent)
    : OutlinedFrame(label, Qt::Horizontal, parent), m_options(options) {
    setOuterMargins(options.outerMargin);
    const bool singleLine = options.numbersOnly || options.maxLines == 1;
    if (singleLine) {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        // A line of digits or Latin letters would otherwise start at the left;
        // a screen that lays the box out left to right gets it on the left.
        m_line->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        m_line->installEventFilter(this);
        if (options.numbersOnly) {
            m_line->setValidator(new DigitsValidator(0, m_line));
            m_line->setInputMethodHints(Qt::ImhDigitsOnly);
        }
        connect(m_line, &QLineEdit::textChanged, this, &LabeledTextBox::textChanged);
        connect(m_line, &QLineEdit::textEdited, this, [this] { emit textEdited(m_line->text()); });
        body()->addWidget(m_line);
        setFocusProxy(m_line);
    } else {
        m_multi = new QTextEdit(this);
        m_multi->setAcceptRichText(false);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setLayoutDirection(Qt::RightToLeft);
        QTextOption option = m_multi->document()->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        m_multi->document()->setDefaultTextOption(option);
        m_multi->setTabChangesFocus(true);
        m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_multi->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_multi->document()->setDocumentMargin(2);
        m_multi->viewport()->installEventFilter(this);
        connect(m_multi, &QTextEdit::textChanged, this, [this] {
            const QString now = m_multi->toPlainText();
            emit textChanged(now);
            if (!m_settingText) emit textEdited(now);
            fitHeight();
        });
        body()->addWidget(m_multi);
        setFocusProxy(m_multi);
        fitHeight();
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString LabeledTextBox::text() const {
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void LabeledTextBox::setText(const QString& text) {
    if (text == this->text()) return;
    if (m_line) {
        m_line->setText(text);
        return;
    }
    m_settingText = true;
    m_multi->setPlainText(text);
    m_settingText = false;
}

void LabeledTextBox::setReadOnly(bool readOnly) {
    if (m_line)
        m_line->setReadOnly(readOnly);
    else
        m_multi->setReadOnly(readOnly);
}

bool LabeledTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (m_line && watched == m_line && event->type() == QEvent::LayoutDirectionChange)
        m_line->setAlignment(Qt::AlignAbsolute |
                             (m_line->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    // Wrapping changes with the width, so the height follows resizes too.
    if (m_multi && watched == m_multi->viewport() && event->type() == QEvent::Resize) fitHeight();
    return OutlinedFrame::eventFilter(watched, event);
}

void LabeledTextBox::fitHeight() {
    QTextDocument* doc = m_multi->document();
    doc->setTextWidth(m_multi->viewport()->width());
    const qreal margins = 2 * doc->documentMargin();
    const qreal line = m_multi->fontMetrics().lineSpacing();
    const int minLines = qMax(1, m_options.minLines.value_or(1));
    qreal height = qMax(doc->size().height(), minLines * line + margins);
    if (m_options.maxLines) height = qMin(height, qMax(minLines, *m_options.maxLines) * line + margins);
    const int fitted = qCeil(height) + 2 * m_multi->frameWidth();
    if (m_multi->height() != fitted) m_multi->setFixedHeight(fitted);
}
