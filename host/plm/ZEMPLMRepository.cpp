#include "host/plm/ZEMPLMRepository.h"

ZEMPLMRepository::~ZEMPLMRepository() = default;
