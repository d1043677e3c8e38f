// SPDX-License-Identifier: MIT
#include "fixedtabwidget.h"

#include <QApplication>
#include <QProxyStyle>

#include <algorithm>

namespace kazoemi {
namespace {

// The application's style with a narrower margin around tab captions, for the tab bar alone.
class NarrowTabStyle : public QProxyStyle {
public:
    // QProxyStyle(QString) makes a base style of its own (one given by pointer would be taken
    // over); the name is that of the application's style, so the tabs look like every other.
    NarrowTabStyle() : QProxyStyle(QApplication::style()->name()) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace) {
            return 2 * FixedWidthTabBar::kCaptionPadding;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

FixedWidthTabBar::FixedWidthTabBar(QWidget* parent) : QTabBar(parent)
{
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(false);
    auto* style = new NarrowTabStyle;
    style->setParent(this);
    setStyle(style);
}

void FixedWidthTabBar::setTabWidth(int width)
{
    m_tabWidth = width;
    updateGeometry();
}

void FixedWidthTabBar::setFixedTabCount(int count)
{
    m_fixedTabs = count;
    updateGeometry();
}

QSize FixedWidthTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    if (m_tabWidth > 0 && (m_fixedTabs < 0 || index < m_fixedTabs)) {
        // The style's hint is the caption and its padding; a caption longer than the fixed
        // width gets the room it needs rather than being cut.
        size.setWidth(std::max(m_tabWidth, size.width()));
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
