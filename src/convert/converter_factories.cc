/*
 * Gathers the create and destroy functions of the tag, RTF and PDF converters into one returned
 * struct.
 */
#include "convert/converter_factories.h"

#include "convert/pdf/pdf_convert_worker.h"
#include "convert/rtf/rtf_convert_worker.h"
#include "convert/tag/tag_convert_worker.h"

namespace vexo {

CConvertAddOnFactories ConverterFactories() {
  CConvertAddOnFactories factories;
  factories.create_tag = &CreateTagConvertAddOn;
  factories.destroy_tag = &DestroyTagConvertAddOn;
  factories.create_rtf = &CreateRtfConvertAddOn;
  factories.destroy_rtf = &DestroyRtfConvertAddOn;
  factories.create_pdf = &CreatePdfConvertAddOn;
  // DestroyPdfConvertAddOn casts its argument to the PDF class, so the pairs must not be mixed.
  factories.destroy_pdf = &DestroyPdfConvertAddOn;
  return factories;
}

}  // namespace vexo
