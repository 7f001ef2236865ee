#include "grid/UGLstBox.h"

CUGLstBox::CUGLstBox() {}

CUGLstBox::~CUGLstBox() {}
