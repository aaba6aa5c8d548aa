#include "appglobals.h"

QString appDir;
QTextCodec *fileCodec = nullptr;
