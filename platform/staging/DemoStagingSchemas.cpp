#include "platform/staging/FixtureStagingLibrary.h"

namespace quendle::staging {

// Demonstration schemas and calculation cases of our own: they show how the staging windows and
// writers behave, and none of their codes or texts is a real staging result.
QByteArray DemoStagingSchemas()
{
    return QByteArray(R"json({
 "version": "000100",
 "schemas": [
  {
   "number": 1,
   "name": "Breast (demonstration)",
   "sites": [
    "C500-C509"
   ],
   "histologies": [
    "8000-8999"
   ],
   "tables": [
    {
     "number": 1,
     "pattern": "1-1-0",
     "notes": [
      "Demonstration table: not a real staging table.",
      "Record the largest dimension of the tumour."
     ],
     "footnotes": [
      "Codes 000-988 give the size in millimetres."
     ],
     "rows": [
      {
       "codes": [
        "000"
       ],
       "description": "No mass or tumour found"
      },
      {
       "codes": [
        "001-988"
       ],
       "description": "001 - 988 millimetres\n(exact size in mm)"
      },
      {
       "codes": [
        "989"
       ],
       "description": "989 millimetres or larger"
      },
      {
       "codes": [
        "999"
       ],
       "description": "Unknown; size not stated"
      }
     ]
    },
    {
     "number": 2,
     "pattern": "1-1-2",
     "notes": [
      "Demonstration table: not a real staging table."
     ],
     "footnotes": [
      "T and summary stage columns are examples only.",
      "See the registry manual."
     ],
     "rows": [
      {
       "codes": [
        "000",
        "T0",
        "U"
       ],
       "description": "In situ; no invasion"
      },
      {
       "codes": [
        "100",
        "T1",
        "L"
       ],
       "description": "Confined to the organ of origin"
      },
      {
       "codes": [
        "400",
        "T4",
        "D"
       ],
       "description": "Further extension"
      },
      {
       "codes": [
        "999",
        null,
        "U"
       ],
       "description": "Unknown extension"
      }
     ]
    },
    {
     "number": 10,
     "pattern": "1-1-0",
     "notes": [],
     "footnotes": [],
     "rows": [
      {
       "codes": [
        "000"
       ],
       "description": "Not tested"
      },
      {
       "codes": [
        "010"
       ],
       "description": "Positive"
      },
      {
       "codes": [
        "020"
       ],
       "description": "Negative"
      }
     ]
    }
   ]
  },
  {
   "number": 2,
   "name": "Prostate (demonstration)",
   "sites": [
    "C619"
   ],
   "histologies": [
    "8000-8999"
   ],
   "tables": [
    {
     "number": 2,
     "pattern": "0-1-1",
     "notes": [
      "Description first, then the code."
     ],
     "footnotes": [],
     "rows": [
      {
       "codes": [
        "100"
       ],
       "description": "Clinically inapparent tumour"
      },
      {
       "codes": [
        "200"
       ],
       "description": "Palpable tumour"
      }
     ]
    }
   ]
  },
  {
   "number": 3,
   "name": "Other sites (demonstration)",
   "sites": [
    "C000-C809"
   ],
   "histologies": [
    "8000-9989"
   ],
   "tables": [
    {
     "number": 2,
     "pattern": "1-1-0",
     "notes": [],
     "footnotes": [],
     "rows": [
      {
       "codes": [
        "000"
       ],
       "description": "In situ"
      },
      {
       "codes": [
        "999"
       ],
       "description": "Unknown"
      }
     ]
    }
   ]
  }
 ],
 "cases": [
  {
   "when": {
    "PSite": "C504",
    "CSTumorSize": "015",
    "CSExt": "100"
   },
   "flags": 1,
   "message": "Demonstration case: localized breast tumour.\nAll derivations done.",
   "codes": {
    "DerivedT": "10",
    "DerivedTDescrip": "c",
    "DerivedN": "00",
    "DerivedNDescrip": "c",
    "DerivedM": "00",
    "DerivedMDescrip": "c",
    "DerivedStageGroup": "10",
    "DerivedSS1977": "1",
    "DerivedSS2000": "1"
   },
   "texts": {
    "T": "T1",
    "TDescriptor": "c",
    "N": "N0",
    "NDescriptor": "c",
    "M": "M0",
    "MDescriptor": "c",
    "StageGroup": "I",
    "SS1977": "L",
    "SS2000": "L"
   }
  },
  {
   "when": {
    "PSite": "C619",
    "CSExt": "100"
   },
   "flags": 0,
   "message": "Demonstration case: flags 0.",
   "codes": {
    "DerivedT": "10",
    "DerivedTDescrip": "c",
    "DerivedN": "00",
    "DerivedNDescrip": "c",
    "DerivedM": "00",
    "DerivedMDescrip": "c",
    "DerivedStageGroup": "10",
    "DerivedSS1977": "1",
    "DerivedSS2000": "1"
   },
   "texts": {
    "T": "T1",
    "TDescriptor": "c",
    "N": "N0",
    "NDescriptor": "c",
    "M": "M0",
    "MDescriptor": "c",
    "StageGroup": "I",
    "SS1977": "L",
    "SS2000": "L"
   }
  },
  {
   "when": {
    "CSSSF6": "001"
   },
   "flags": 2,
   "message": "Demonstration case: flag bit 0x2.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "002"
   },
   "flags": 4,
   "message": "Demonstration case: flag bit 0x4.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "003"
   },
   "flags": 8,
   "message": "Demonstration case: flag bit 0x8.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "004"
   },
   "flags": 16,
   "message": "Demonstration case: flag bit 0x10.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "005"
   },
   "flags": 32,
   "message": "Demonstration case: flag bit 0x20.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "006"
   },
   "flags": 64,
   "message": "Demonstration case: flag bit 0x40.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "007"
   },
   "flags": 128,
   "message": "Demonstration case: flag bit 0x80.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "008"
   },
   "flags": 256,
   "message": "Demonstration case: flag bit 0x100.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "009"
   },
   "flags": 512,
   "message": "Demonstration case: flag bit 0x200.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "010"
   },
   "flags": 1024,
   "message": "Demonstration case: flag bit 0x400.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "011"
   },
   "flags": 2048,
   "message": "Demonstration case: flag bit 0x800.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "012"
   },
   "flags": 4096,
   "message": "Demonstration case: flag bit 0x1000.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "013"
   },
   "flags": 8192,
   "message": "Demonstration case: flag bit 0x2000.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "014"
   },
   "flags": 16384,
   "message": "Demonstration case: flag bit 0x4000.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "015"
   },
   "flags": 32768,
   "message": "Demonstration case: flag bit 0x8000.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "016"
   },
   "flags": 258,
   "message": "Demonstration case: flag bits 0x2 and 0x100.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "017"
   },
   "flags": 65536,
   "message": "Demonstration case: flag bit 0x10000.",
   "codes": {
    "DerivedT": "88",
    "DerivedTDescrip": "88",
    "DerivedN": "88",
    "DerivedNDescrip": "88",
    "DerivedM": "88",
    "DerivedMDescrip": "88",
    "DerivedStageGroup": "88",
    "DerivedSS1977": "88",
    "DerivedSS2000": "88"
   },
   "texts": {}
  },
  {
   "when": {
    "CSSSF6": "018"
   },
   "flags": -1,
   "message": "Demonstration case: negative flags.",
   "codes": {
    "DerivedT": "10",
    "DerivedTDescrip": "c",
    "DerivedN": "00",
    "DerivedNDescrip": "c",
    "DerivedM": "00",
    "DerivedMDescrip": "c",
    "DerivedStageGroup": "10",
    "DerivedSS1977": "1",
    "DerivedSS2000": "1"
   },
   "texts": {
    "T": "T1",
    "TDescriptor": "c",
    "N": "N0",
    "NDescriptor": "c",
    "M": "M0",
    "MDescriptor": "c",
    "StageGroup": "I",
    "SS1977": "L",
    "SS2000": "L"
   }
  }
 ],
 "default": {
  "flags": 1,
  "message": "No demonstration case matches these inputs; nothing was derived."
 }
})json");
}

} // namespace quendle::staging
