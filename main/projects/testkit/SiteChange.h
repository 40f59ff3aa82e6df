#pragma once

#include "main/fieldgrid/FieldGridView.h"
#include "main/projects/frmSPSICU.h"

#include <QLineEdit>
#include <QPushButton>

namespace quendle::projects::testkit {

// The loaded abstract's primary site typed in as a user types it, and not saved.
inline void typeSite(frmSPSICU& window, const QString& site)
{
    auto& grid = window.grdAbs->grid();
    for (int r = 1; r < grid.rows(); ++r)
        if (grid.text(r, 0) == "PSite")
            grid.setRow(r);
    emit window.grdAbs->MouseDown(1, 0, 0, 0);
    window.txtItem->setText(site);
    window.cmdFldOk->click();
}

} // namespace quendle::projects::testkit
