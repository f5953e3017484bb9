/*
 * Hands out a session's label and root node as newly allocated lists, and returns null instead of
 * a list when no session is set or the root cannot be had.
 */
#include "host/plm/ZEMPLMDocument.h"

#include "host/plm/ZEMPLMSession.h"

ZEM_IMPLEMENT_INTERFACE(ZEMPLMDocument)

ZEMPLMDocument::ZEMPLMDocument(ZEMPLMSession* session) : _pSession(session) {}

ZEMListValZEMUnicodeString* ZEMPLMDocument::ListNodeTexts() {
  if (!_pSession) return nullptr;
  auto* texts = new ZEMListValZEMUnicodeString;
  texts->Append(_pSession->GetDocumentLabel());
  return texts;
}

ZEMListValZEMBaseUnknown_var* ZEMPLMDocument::ListChildren() {
  if (!_pSession) return nullptr;
  ZEMBaseUnknown_var root;
  if (FAILED(_pSession->GetRootNode(root))) return nullptr;
  auto* children = new ZEMListValZEMBaseUnknown_var;
  children->Append(root);
  return children;
}
