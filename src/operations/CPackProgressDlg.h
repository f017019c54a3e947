#pragma once

#include "operations/ProgressDialog.h"

namespace kiri::operations {

// The progress window of a pack (template 136): the archive, the file being
// packed, the bar and the stop button.
class CPackProgressDlg : public ProgressDialog {
    Q_OBJECT
public:
    explicit CPackProgressDlg(QWidget* parent = nullptr);
};

} // namespace kiri::operations
