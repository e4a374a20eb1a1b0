/*
 * Defines the five preview dialog pointers, each null until its dialog sets it.
 */
#include "TaloPreviewDialogs.h"

ITaloPreviewDialog* FormAnimateProperty = nullptr;
ITaloPreviewDialog* FormPoemPar = nullptr;
ITaloPreviewDialog* FormFlyBmpPar = nullptr;
ITaloPreviewDialog* FormFacePar = nullptr;
ITaloPreviewDialog* FormOkPar = nullptr;
