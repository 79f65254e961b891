#include "shell/AboutUnit.h"

#include "common/DialogButtons.h"
#include "common/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(SplashPicture().scaledToWidth(240, Qt::SmoothTransformation));
    top->addWidget(picture);
    auto *text = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Острел версия 1.0 "), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);
    text->addWidget(title);
    text->addWidget(new QLabel(QStringLiteral("Для учебных заведений среднего общего образования"), this));
    text->addStretch();
    top->addLayout(text);
    layout->addLayout(top);
    layout->addWidget(OkCancelButtons(this, true));
    setFixedSize(sizeHint());
}
