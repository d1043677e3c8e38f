#include "fixedtabwidget.h"

namespace kazoemi {

FixedWidthTabBar::FixedWidthTabBar(QWidget* parent) : QTabBar(parent)
{
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(false);
}

void FixedWidthTabBar::setTabWidth(int width)
{
    m_tabWidth = width;
    updateGeometry();
}

QSize FixedWidthTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (m_tabWidth > 0) {
        size.setWidth(m_tabWidth);
    }
    return size;
}

QSize FixedWidthTabBar::minimumTabSizeHint(int index) const
{
    return tabSizeHint(index);
}

FixedTabWidget::FixedTabWidget(QWidget* parent) : QTabWidget(parent), m_bar(new FixedWidthTabBar(this))
{
    // Must happen before any page is added.
    setTabBar(m_bar);
}

int FixedTabWidget::tabWidth() const
{
    return m_bar->tabWidth();
}

void FixedTabWidget::setTabWidth(int width)
{
    m_bar->setTabWidth(width);
}

}  // namespace kazoemi
