#include "components/widgets/labele_attached_textbox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app_style.h"
#include "components/widgets/text_filters.h"
#include "components/widgets/widget_texts.h"
#include "repository/extension_methods.h"

LabeleAttachedTextbox::LabeleAttachedTextbox(const QString& prefix, const QString& caption, QWidget* parent)
    : OutlinedFrame(QString::fromUtf16(WidgetTexts::attachedCodeLabel), Qt::Horizontal, parent),
      m_prefix(prefix),
      m_caption(caption),
      m_edit(new QLineEdit(this)),
      m_attached(new QLabel(this)) {
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_edit->setValidator(new DigitsValidator(0, m_edit));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    setFocusProxy(m_edit);

    m_attached->setFont(appFont(AppSizes::body, QFont::Bold));
    m_attached->setAlignment(Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute);
    m_attached->setAutoFillBackground(true);
    QPalette pal = m_attached->palette();
    pal.setColor(QPalette::Window, AppColors::disabledFill);
    pal.setColor(QPalette::WindowText, AppColors::text);
    m_attached->setPalette(pal);
    m_attached->setContentsMargins(8, 2, 8, 2);
    m_attached->setMinimumWidth(0);
    m_attached->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // Field and box share the width half and half.
    body()->addWidget(m_edit, 1);
    body()->addWidget(m_attached, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresh();
        emit textChanged(text);
    });
    connect(m_edit, &QLineEdit::textEdited, this, [this] { emit textEdited(m_edit->text()); });
    refresh();
}

QString LabeleAttachedTextbox::text() const {
    return m_edit->text();
}

void LabeleAttachedTextbox::setText(const QString& text) {
    if (text != m_edit->text()) m_edit->setText(text);
}

void LabeleAttachedTextbox::setPrefix(const QString& prefix) {
    if (prefix == m_prefix) return;
    m_prefix = prefix;
    refresh();
}

QString LabeleAttachedTextbox::composedCode() const {
    if (isNullEmptyOrWhitespace(m_prefix)) return m_edit->text();
    return m_prefix + QLatin1Char('/') + m_edit->text();
}

QString LabeleAttachedTextbox::attachedText() const {
    return m_attached->text();
}

void LabeleAttachedTextbox::refresh() {
    m_attached->setText(m_caption + QStringLiteral(": ") + composedCode());
}
