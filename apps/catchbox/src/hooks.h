// Catchbox's hooks of the OBEX application layer (declared by the layer)
// and the import's feedback.
#pragma once

// Sets the import's log and boxes (the receive window's log, boxes owned by it).
void RegisterImportFeedback();
