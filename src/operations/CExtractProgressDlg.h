#pragma once

#include "operations/ProgressDialog.h"

namespace kiri::operations {

// The progress window of an extraction (template 113): the archive, the
// destination, the file being extracted, the bar and the stop button.
class CExtractProgressDlg : public ProgressDialog {
    Q_OBJECT
public:
    explicit CExtractProgressDlg(QWidget* parent = nullptr);
};

} // namespace kiri::operations
