// String ids both connection wizards keep in their own string tables with
// the same meaning: the kind words, the favourite questions and captions,
// and the failure-page texts of the device search.
#pragma once

#define IDS_KIND_PHONE 12
#define IDS_QUESTION_PHONE 13
#define IDS_CAPTION_PHONE 14
#define IDS_PARTIAL_FOUND 19
#define IDS_PARTIAL_ADVICE 20
#define IDS_UNSUCCESSFUL_CAUSE 22
#define IDS_UNSUCCESSFUL_REASON 23
#define IDS_REASON_NONE 24
#define IDS_NOT_FOUND_PHONE 25
#define IDS_INTERNAL_FAILURE 28
#define IDS_TOO_FAR_PHONE 31
#define IDS_LOST_MIND 34
#define IDS_CAPTION 38
#define IDS_QUESTION_HEADSET 50
#define IDS_QUESTION_PRINTER 51
#define IDS_QUESTION_SERIAL 52
#define IDS_KIND_HEADSET 56
#define IDS_KIND_PRINTER 57
#define IDS_KIND_SERIAL 58
#define IDS_CAPTION_HEADSET 65
#define IDS_CAPTION_PRINTER 66
#define IDS_CAPTION_SERIAL 67
#define IDS_NOT_FOUND_HEADSET 68
#define IDS_NOT_FOUND_PRINTER 69
#define IDS_NOT_FOUND_SERIAL 70
#define IDS_TOO_FAR_HEADSET 74
#define IDS_TOO_FAR_PRINTER 75
#define IDS_TOO_FAR_SERIAL 76
