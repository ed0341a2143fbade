var __BUNDLE__="<html>";console.log(__BUNDLE__);
