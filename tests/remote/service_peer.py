#!/usr/bin/env python3
"""A stand-in for the execution and login server of the web service
"VexoWEBService", for the tests. Standard library only; it shares nothing
with the client's generated code: its member table below is written from
the messages as the service defines them.

    service_peer.py CONFIG.json PORT_FD LOG_FILE

It listens on a free loopback port, writes the port and a line end to the
open file descriptor PORT_FD and closes it, and logs
each call as one JSON line to LOG_FILE. It refuses a wrong path, a body that
is not gzip, a SOAPAction header and wrong member names or order.

CONFIG holds the state: "accounts" {name: password}, "files" {name:
{"path", "time"}}, "run" (the scripted remote run), "runs" {IFS name: the
script of that IFS's runs, in place of "run"}, "lis_accounts" and
"catalogs", and "inject": a list of {"operation" (optional), "nth" (1-based
among the matching calls), "times" (default 1), "kind", "value"} with the
kinds "result", "fault", "http", "drop", "delay" and "element", and these
that damage the answer's bytes: "sub" [pattern, replacement] (a regular
expression over the answer's text), "cut" (the share of the body sent under
the whole body's Content-Length before the connection is closed) and
"stall" (the share sent, after which the peer sends nothing more until the
client closes the connection). A poll of the run that names an
"until_file" is answered again until that file exists.
"""

import base64
import os
import gzip
import re
import http.server
import json
import socketserver
import sys
import threading
import time
import xml.etree.ElementTree as ET

ENV = "http://schemas.xmlsoap.org/soap/envelope/"
ENC = "http://schemas.xmlsoap.org/soap/encoding/"
URN = "urn:VexoWEBService"

# Member types: s string, i int, l long, b boolean, B base64Binary,
# P the ExecIFS-Params class, F the FileInfo class.
CLASSES = {
    "P": [("sProjectName", "s"), ("sIFSName", "s"), ("sXMLOverloads", "s"), ("bDynamicExec", "b"),
          ("sDynamicParameters", "s"), ("sDynamicPropStonesContainer", "s"), ("sDynamicDBStonesContainer", "s"),
          ("bProductExec", "b"), ("bCreateLOGFile", "b")],
    "F": [("sFileName", "s"), ("sMD5Sum", "s"), ("timeChanged", "l")],
}

U = [("sUserID", "s")]
LIS = [("sLogInServiceName", "s"), ("sLogInServicePassword", "s")]
R = [("nResult", "i")]
COUNT = ("GetCountOfFiles-Return", R + [("nCount", "i")])
INFO = ("ProjectFileInfo-Return", R + [("sModuleName", "s"), ("cXMLFile", "F"), ("cDATAFile", "F")])
CONTENT = ("FileContent-Return", R + [("sModuleName", "s"), ("file", "B"), ("cFileInfo", "F")])
SET = [("sFileName", "s"), ("file", "B"), ("timeChanged", "l")]


def scalar(name):
    return (name + "Response", R)


def text_return(name, member):
    return (name + "-Return", R + [(member, "s")])


# The 75 operations in their order: name, request members, (response
# element, response members).
OPERATIONS = [
    ("Dummy", [], scalar("Dummy")),
    ("Echo", [("sText", "s")], ("EchoResponse", [("sEchoText", "s")])),
    ("LogIn", [("sLogInName", "s"), ("sLogInPassword", "s")], ("LogIn-Return", R + [("sUserID", "s")])),
    ("LogOut", U, scalar("LogOut")),
    ("GetFolderContent", U + [("sFolderWithWildCard", "s")], text_return("GetFolderContent", "sFolderContent")),
    ("DownloadSingleFile", U + [("sFileOnServer", "s")],
     ("DownloadSingleFile-Return", R + [("file", "B"), ("timeChanged", "l")])),
    ("DownloadSingleFileIter", U + [("sFileOnServer", "s"), ("nBlockToReceive", "i")],
     ("DownloadSingleFileIter-Return",
      R + [("file", "B"), ("nBlockNumber", "i"), ("nCountOfBlocks", "i"), ("timeChanged", "l")])),
    ("UploadSingleFile", U + [("sFileOnServer", "s"), ("file", "B"), ("timeChanged", "l")], scalar("UploadSingleFile")),
    ("UploadSingleFileIter", U + [("sFileOnServer", "s"), ("file", "B"), ("timeChanged", "l"), ("nBlockNumber", "i"),
                                  ("nCountOfBlocks", "i")], scalar("UploadSingleFileIter")),
    ("GetFileInfo", U + [("sFileOnServer", "s")],
     ("GetFileInfo-Return", R + [("nFileSize", "l"), ("timeChanged", "l")])),
    ("RemoveFile", U + [("sFileOnServer", "s")], scalar("RemoveFile")),
    ("GetProjectNames", U, text_return("GetProjectNames", "sProjectNames")),
    ("GetProjectVersion", U + [("sProjectName", "s")], text_return("GetProjectVersion", "sProjectVersion")),
    ("GetProjectIFSs", U + [("sProjectName", "s"), ("nWhichIFSs", "i")], text_return("GetProjectIFSs", "sProjectIFSs")),
    ("GetProjectConstantValue", U + [("sProjectName", "s"), ("sConstantName", "s"), ("bProduction", "b")],
     text_return("GetProjectConstantValue", "sConstantValue")),
    ("ExecIFS", U + [("cParams", "P")], text_return("ExecIFS", "sLongOperationID")),
    ("GetExecIFSStatus", U + [("sLongOperationID", "s")],
     ("ExecIFSStatus-Return", R + [("bRunning", "b"), ("nPercentagePos", "i"), ("nAbsolutePos", "i"),
                                   ("bExecRetValue", "b"), ("nCountOfWarnings", "i"), ("nCountOfErrors", "i"),
                                   ("nCountOfGeneratedDiskFiles", "i"), ("nCountOfGeneratedMemoryFiles", "i")])),
    ("GetGeneratedDiskFileInfo", U + [("sLongOperationID", "s"), ("nGeneratedDiskFileIndex", "i")],
     ("GeneratedDiskFileInfo-Return", R + [("sDiskFileID", "s"), ("sIFSName", "s"), ("sFileName", "s"),
                                           ("sFullFileName", "s"), ("sFileShowName", "s"), ("nSavedInFormat", "i"),
                                           ("nFileType", "i"), ("sTagProperty", "s")])),
    ("GetGeneratedMemoryFileInfo", U + [("sLongOperationID", "s"), ("nGeneratedMemoryFileIndex", "i")],
     ("GeneratedMemoryFileInfo-Return", R + [("sMemoryFileID", "s"), ("sWorkPaperName", "s")])),
    ("BreakExecIFS", U + [("sLongOperationID", "s")], scalar("BreakExecIFS")),
    ("EndExecIFS", U + [("sLongOperationID", "s")], scalar("EndExecIFS")),
    ("DeleteGeneratedFilesInSession", U, scalar("DeleteGeneratedFilesInSession")),
    ("GetGeneratedDiskFile", U + [("sLongOperationID", "s"), ("sDiskFileID", "s")],
     ("GetGeneratedDiskFile-Return", R + [("file", "B")])),
    ("GetGeneratedMemoryFile", U + [("sLongOperationID", "s"), ("sMemoryFileID", "s")],
     text_return("GetGeneratedMemoryFile", "sXMLMemoryContent")),
    ("GetOpenedIFSStruct", U + [("sProjectName", "s")], text_return("GetOpenedIFSStruct", "sXMLDoc")),
    ("GetOpenedEntitiesStruct", U + [("sProjectName", "s")], text_return("GetOpenedEntitiesStruct", "sXMLDoc")),
    ("GetOpenedEntitiesStructForIFS", U + [("sProjectName", "s"), ("sIFSName", "s")],
     text_return("GetOpenedEntitiesStructForIFS", "sXMLDoc")),
    ("GetAllProjectConstants", U + [("sProjectName", "s")], text_return("GetAllProjectConstants", "sAllConstants")),
    ("GetERContent", U + [("sProjectName", "s"), ("sERName", "s")], text_return("GetERContent", "sXMLContent")),
    ("GetIFSContent", U + [("sProjectName", "s"), ("sIFSName", "s")], text_return("GetIFSContent", "sXMLContent")),
    ("GetDBDefinitionContent", U + [("sProjectName", "s"), ("sDBDefinitionName", "s")],
     text_return("GetDBDefinitionContent", "sXMLContent")),
    ("GetConstantsContent", U + [("sProjectName", "s")], text_return("GetConstantsContent", "sXMLContent")),
    ("AW-EnterAdminLevel", U + [("sProjectName", "s")], scalar("AW-EnterAdminLevel")),
    ("AW-LeaveAdminLevel", U, scalar("AW-LeaveAdminLevel")),
    ("AW-EnterUploadMode", U, scalar("AW-EnterUploadMode")),
    ("AW-LeaveUploadMode", U, scalar("AW-LeaveUploadMode")),
    ("AW-ReloadProjects", U, scalar("AW-ReloadProjects")),
]
KINDS = ["ER", "IFS", "Stone", "Template", "Python"]
OPERATIONS += [("AW-GetCountOf%sFiles" % kind, U, COUNT) for kind in KINDS]
OPERATIONS += [("AW-GetProjectFileInfo", U, INFO)]
for kind in KINDS:
    OPERATIONS += [("AW-Get%sFileInfoI" % kind, U + [("nIndex", "i")], INFO),
                   ("AW-Get%sFileInfoN" % kind, U + [("sGetModule", "s")], INFO)]
OPERATIONS += [("AW-GetProjectFile", U, CONTENT)]
for kind in KINDS:
    flag = [("bXML", "b")] if kind in ("Stone", "Template", "Python") else []
    OPERATIONS += [("AW-Get%sFileI" % kind, U + [("nIndex", "i")] + flag, CONTENT),
                   ("AW-Get%sFileN" % kind, U + [("sGetModule", "s")] + flag, CONTENT)]
for kind in ["Project"] + KINDS:
    OPERATIONS += [("AW-Set%sFile" % kind, U + SET, scalar("AW-Set%sFile" % kind))]
OPERATIONS += [
    ("LIS-GetCountOfCatalogs", LIS, ("LIS-GetCountOfCatalogs-Return", R + [("nCountOfCatalogs", "i")])),
    ("LIS-GetCatalog", LIS + [("nCatalogToReceive", "i")],
     ("LIS-GetCatalog-Return", R + [("sSymbolicName", "s"), ("sComment", "s")])),
    ("LIS-GetCountOfProjects", LIS + [("nCatalogToReceive", "i")],
     ("LIS-GetCountOfProjects-Return", R + [("nCountOfProjects", "i")])),
    ("LIS-GetProject", LIS + [("nCatalogToReceive", "i"), ("nProjectToReceive", "i")],
     ("LIS-GetProject-Return", R + [("sSymbolicName", "s"), ("sComment", "s"), ("sServerName", "s"),
                                    ("sServerPort", "s"), ("sUserName", "s"), ("sUserPassword", "s"),
                                    ("sProjectName", "s"), ("sIFSName", "s"), ("sXMLVersion", "s"),
                                    ("sXMLFileName", "s"), ("bCreateLOGFile", "b"), ("nCountOfParameters", "i")])),
    ("LIS-Project-GetParameter", LIS + [("nCatalogToReceive", "i"), ("nProjectToReceive", "i"),
                                        ("nParameterToReceive", "i")],
     ("LIS-Project-GetParameter-Return", R + [("sName", "s"), ("sValue", "s"), ("sVisibleName", "s"),
                                              ("bVisible", "b"), ("bPanelVisible", "b")])),
]
TABLE = {name: (request, response) for name, request, response in OPERATIONS}
assert len(OPERATIONS) == 75 and len(TABLE) == 75

# Server results.
USER_NOT_ALLOWED = 5
USER_NOT_LOGGED_IN = 6
LONG_OPERATION_NOT_FOUND = 23
FILE_NOT_PRESENT = 24
INDEX_OUT_OF_RANGE = 25
FILE_NOT_EXIST = 34
LIS_REFUSED = 43


# The request headers that the log keeps.
HEADERS = ("Host", "User-Agent", "Content-Type", "Content-Encoding", "Connection", "Accept-Encoding")


class Refusal(Exception):
    pass


def local(tag):
    return tag.rsplit("}", 1)[-1]


def read_members(element, members, ids):
    """The values of a request element, checked against its member table.
    A member that refers to an independent element ("href") takes its value."""
    children = list(element)
    names = [local(child.tag) for child in children]
    expected = [name for name, _ in members]
    if names != expected:
        raise Refusal("members %s, expected %s" % (names, expected))
    values = {}
    for child, (name, kind) in zip(children, members):
        if child.tag != name:
            raise Refusal("member %s is qualified" % child.tag)
        href = child.get("href")
        if href is not None:
            if not href.startswith("#") or href[1:] not in ids:
                raise Refusal("unresolved reference %s" % href)
            child = ids[href[1:]]
        text = child.text or ""
        if kind in CLASSES:
            values[name] = read_members(child, CLASSES[kind], ids)
        elif kind == "B":
            values[name] = base64.b64decode(text, validate=True)
        elif kind in "il":
            values[name] = int(text)
        elif kind == "b":
            if text not in ("true", "false"):
                raise Refusal("boolean %s is %r" % (name, text))
            values[name] = text == "true"
        else:
            values[name] = text
    return values


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\r", "&#xD;"))


def write_members(members, values, parts):
    for name, kind in members:
        value = values.get(name)
        if kind in CLASSES:
            parts.append("<%s>" % name)
            write_members(CLASSES[kind], value or {}, parts)
            parts.append("</%s>" % name)
        elif kind == "B":
            parts.append("<%s>" % name)
            parts.append(base64.b64encode(value or b"").decode("ascii"))
            parts.append("</%s>" % name)
        elif kind == "b":
            parts.append("<%s>%s</%s>" % (name, "true" if value else "false", name))
        elif kind in "il":
            parts.append("<%s>%d</%s>" % (name, value or 0, name))
        elif value is not None:
            parts.append("<%s>%s</%s>" % (name, escape(value), name))


def envelope(body):
    return ('<?xml version="1.0" encoding="UTF-8"?><env:Envelope xmlns:env="%s" xmlns:enc="%s" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:svc="%s"><env:Body env:encodingStyle="%s">%s'
            '</env:Body></env:Envelope>' % (ENV, ENC, URN, ENC, body)).encode("utf-8")


def fault(code, text):
    return envelope("<env:Fault><faultcode>%s</faultcode><faultstring>%s</faultstring></env:Fault>"
                    % (escape(code), escape(text)))


def loggable(values):
    result = {}
    for name, value in values.items():
        if isinstance(value, bytes):
            result[name] = {"bytes": len(value)}
        elif isinstance(value, dict):
            result[name] = loggable(value)
        else:
            result[name] = value
    return result


class Peer:
    def __init__(self, config, log_path):
        self.config = config
        self.lock = threading.Lock()
        self.log_file = open(log_path, "a", encoding="utf-8")
        self.calls = 0
        self.counts = {}
        self.sessions = set()
        self.next_session = 1
        self.files = {}
        for name, entry in config.get("files", {}).items():
            with open(entry["path"], "rb") as source:
                self.files[name] = (source.read(), entry.get("time", 0))
        self.runs = {}
        self.deleted = set()
        self.injections = config.get("inject", [])

    def log(self, entry):
        with self.lock:
            self.log_file.write(json.dumps(entry) + "\n")
            self.log_file.flush()

    def injection(self, operation):
        """The injection that applies to this call, if any."""
        with self.lock:
            self.calls += 1
            self.counts[operation] = self.counts.get(operation, 0) + 1
            for rule in self.injections:
                scope = rule.get("operation")
                number = self.counts[operation] if scope else self.calls
                if scope and scope != operation:
                    continue
                first = rule.get("nth", 1)
                if first <= number < first + rule.get("times", 1):
                    return rule
        return None

    # The operations with state.

    def session(self, values):
        if values.get("sUserID") not in self.sessions:
            raise ResultError(USER_NOT_LOGGED_IN)

    def op_LogIn(self, v):
        if self.config.get("accounts", {}).get(v["sLogInName"]) != v["sLogInPassword"]:
            return {"nResult": USER_NOT_ALLOWED}
        with self.lock:
            user = "U%d" % self.next_session
            self.next_session += 1
            self.sessions.add(user)
        return {"sUserID": user}

    def op_LogOut(self, v):
        self.session(v)
        with self.lock:
            self.sessions.discard(v["sUserID"])
        return {}

    def op_Echo(self, v):
        return {"sEchoText": v["sText"]}

    def op_UploadSingleFile(self, v):
        self.session(v)
        with self.lock:
            self.files[v["sFileOnServer"]] = (v["file"], v["timeChanged"])
        return {}

    def op_DownloadSingleFile(self, v):
        self.session(v)
        entry = self.files.get(v["sFileOnServer"])
        if entry is None:
            return {"nResult": FILE_NOT_EXIST}
        return {"file": entry[0], "timeChanged": entry[1]}

    def op_RemoveFile(self, v):
        self.session(v)
        with self.lock:
            found = self.files.pop(v["sFileOnServer"], None)
        return {} if found is not None else {"nResult": FILE_NOT_EXIST}

    def op_ExecIFS(self, v):
        self.session(v)
        with self.lock:
            operation = "L%d" % (len(self.runs) + 1)
            self.runs[operation] = {"user": v["sUserID"], "poll": 0, "ended": None,
                                    "ifs": v["cParams"]["sIFSName"]}
        return {"sLongOperationID": operation}

    def run_of(self, v):
        self.session(v)
        run = self.runs.get(v["sLongOperationID"])
        if run is None or run["user"] != v["sUserID"]:
            raise ResultError(LONG_OPERATION_NOT_FOUND)
        return run

    def script(self, run):
        return self.config.get("runs", {}).get(run["ifs"], self.config.get("run", {}))

    def op_GetExecIFSStatus(self, v):
        run = self.run_of(v)
        script = self.script(run)
        polls = script.get("polls", [])
        with self.lock:
            step = run["poll"]
            # A poll with "until_file" is answered again until that file
            # exists: the test makes it once it has seen the poll's progress.
            held = step < len(polls) and not os.path.exists(polls[step].get("until_file", os.devnull))
            if not held:
                run["poll"] += 1
        final = script.get("final", {"exec_result": True})
        if run["ended"] is None and step < len(polls):
            state = dict(polls[step], running=True)
        elif run["ended"] is not None:
            state = {"running": False, "percentage": 0, "exec_result": False, "errors": 1}
        else:
            state = dict(final, running=False, percentage=100)
        return {
            "bRunning": state.get("running", False),
            "nPercentagePos": state.get("percentage", 0),
            "nAbsolutePos": state.get("absolute", 0),
            "bExecRetValue": state.get("exec_result", False),
            "nCountOfWarnings": state.get("warnings", 0),
            "nCountOfErrors": state.get("errors", 0),
            "nCountOfGeneratedDiskFiles": len(script.get("disk_files", [])),
            "nCountOfGeneratedMemoryFiles": len(script.get("memory_files", [])),
        }

    def end_run(self, v, how):
        run = self.run_of(v)
        with self.lock:
            run["ended"] = how
        return {}

    def op_BreakExecIFS(self, v):
        return self.end_run(v, "break")

    def op_EndExecIFS(self, v):
        return self.end_run(v, "end")

    def generated(self, v, kind, index):
        run = self.run_of(v)
        if v["sUserID"] in self.deleted:
            raise ResultError(FILE_NOT_PRESENT)
        entries = self.script(run).get(kind, [])
        if not 0 <= index < len(entries):
            raise ResultError(INDEX_OUT_OF_RANGE)
        return entries[index]

    def by_id(self, v, kind, key):
        entries = self.script(self.run_of(v)).get(kind, [])
        for index, entry in enumerate(entries):
            if entry["id"] == v[key]:
                return self.generated(v, kind, index)
        raise ResultError(FILE_NOT_PRESENT)

    def op_GetGeneratedDiskFileInfo(self, v):
        entry = self.generated(v, "disk_files", v["nGeneratedDiskFileIndex"])
        return {"sDiskFileID": entry["id"], "sIFSName": entry.get("ifs", ""), "sFileName": entry.get("name", ""),
                "sFullFileName": entry.get("full", ""), "sFileShowName": entry.get("show", ""),
                "nSavedInFormat": entry.get("format", 0), "nFileType": entry.get("type", 0),
                "sTagProperty": entry.get("tag", "")}

    def op_GetGeneratedMemoryFileInfo(self, v):
        entry = self.generated(v, "memory_files", v["nGeneratedMemoryFileIndex"])
        return {"sMemoryFileID": entry["id"], "sWorkPaperName": entry.get("name", "")}

    def op_GetGeneratedDiskFile(self, v):
        entry = self.by_id(v, "disk_files", "sDiskFileID")
        with open(entry["path"], "rb") as source:
            return {"file": source.read()}

    def op_GetGeneratedMemoryFile(self, v):
        entry = self.by_id(v, "memory_files", "sMemoryFileID")
        with open(entry["path"], "rb") as source:
            # Each byte is one character, as the client sends and reads them.
            return {"sXMLMemoryContent": source.read().decode("latin-1")}

    def op_DeleteGeneratedFilesInSession(self, v):
        self.session(v)
        with self.lock:
            self.deleted.add(v["sUserID"])
        return {}

    def lis(self, v):
        if self.config.get("lis_accounts", {}).get(v["sLogInServiceName"]) != v["sLogInServicePassword"]:
            raise ResultError(LIS_REFUSED)
        return self.config.get("catalogs", [])

    def node(self, nodes, index):
        if not 0 <= index < len(nodes):
            raise ResultError(INDEX_OUT_OF_RANGE)
        node = nodes[index]
        if node.get("result"):
            raise ResultError(node["result"])
        return node

    def op_LIS_GetCountOfCatalogs(self, v):
        return {"nCountOfCatalogs": len(self.lis(v))}

    def op_LIS_GetCatalog(self, v):
        catalog = self.node(self.lis(v), v["nCatalogToReceive"])
        return {"sSymbolicName": catalog.get("name"), "sComment": catalog.get("comment")}

    def op_LIS_GetCountOfProjects(self, v):
        catalogs = self.lis(v)
        index = v["nCatalogToReceive"]
        if 0 <= index < len(catalogs) and catalogs[index].get("count_result"):
            raise ResultError(catalogs[index]["count_result"])
        return {"nCountOfProjects": len(self.node(catalogs, index).get("projects", []))}

    def op_LIS_GetProject(self, v):
        catalog = self.node(self.lis(v), v["nCatalogToReceive"])
        project = self.node(catalog.get("projects", []), v["nProjectToReceive"])
        answer = {name: project.get(name) for name, kind in TABLE["LIS-GetProject"][1][1] if kind == "s"}
        answer["bCreateLOGFile"] = project.get("bCreateLOGFile", False)
        answer["nCountOfParameters"] = len(project.get("parameters", []))
        return answer

    def op_LIS_Project_GetParameter(self, v):
        catalog = self.node(self.lis(v), v["nCatalogToReceive"])
        project = self.node(catalog.get("projects", []), v["nProjectToReceive"])
        parameter = self.node(project.get("parameters", []), v["nParameterToReceive"])
        return {"sName": parameter.get("sName"), "sValue": parameter.get("sValue"),
                "sVisibleName": parameter.get("sVisibleName"), "bVisible": parameter.get("bVisible", False),
                "bPanelVisible": parameter.get("bPanelVisible", False)}

    def answer(self, operation, values):
        handler = getattr(self, "op_" + operation.replace("-", "_"), None)
        if handler is None:
            return {}
        try:
            return handler(values)
        except ResultError as error:
            return {"nResult": error.result}


class ResultError(Exception):
    def __init__(self, result):
        super().__init__(result)
        self.result = result


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, rule=None):
        kind = rule["kind"] if rule else None
        if kind == "sub":
            pattern, replacement = rule["value"]
            body = re.sub(pattern.encode("utf-8"), replacement.encode("utf-8"), body)
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if kind in ("cut", "stall"):
            self.wfile.write(body[:int(len(body) * rule["value"])])
            self.wfile.flush()
            if kind == "stall":
                self.wait_for_close()
            self.close_connection = True
            self.connection.close()
            return None
        self.wfile.write(body)
        self.close_connection = True
        return None

    def wait_for_close(self):
        """Sends nothing more until the client gives up and closes."""
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    def refuse(self, reason, status=500):
        self.server.peer.log({"refused": reason, "path": self.path})
        self.reply(status, fault("env:Client", reason))

    def do_POST(self):
        peer = self.server.peer
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length)
        if self.path != "/VexoWEBService":
            return self.refuse("wrong path " + self.path, 404)
        if "SOAPAction" in self.headers:
            return self.refuse("a SOAPAction header", 400)
        if self.headers.get("Content-Encoding") != "gzip" or raw[:2] != b"\x1f\x8b":
            return self.refuse("the body is not gzip", 400)
        try:
            document = ET.fromstring(gzip.decompress(raw))
            body = document.find("{%s}Body" % ENV)
            if document.tag != "{%s}Envelope" % ENV or body is None or len(body) == 0:
                raise Refusal("no envelope with a request")
            request = body[0]
            if document.find("{%s}Header" % ENV) is not None:
                raise Refusal("a SOAP header")
            if body.get("{%s}encodingStyle" % ENV) != ENC:
                raise Refusal("the body's encoding style is not SOAP encoding")
            typed = [local(element.tag) for element in request.iter()
                     if element.get("{http://www.w3.org/2001/XMLSchema-instance}type") is not None]
            if typed or request.attrib:
                raise Refusal("attributes on the request: %s" % (typed or list(request.attrib)))
            ids = {element.get("id"): element for element in body[1:]}
            if None in ids:
                raise Refusal("an independent element without an id")
            if not request.tag.startswith("{%s}" % URN):
                raise Refusal("request element %s" % request.tag)
            operation = local(request.tag)
            if operation not in TABLE:
                raise Refusal("unknown operation " + operation)
            members, (response, answer_members) = TABLE[operation]
            values = read_members(request, members, ids)
        except (Refusal, ET.ParseError, ValueError, OSError) as error:
            return self.refuse(str(error))
        rule = peer.injection(operation)
        entry = {"operation": operation, "members": loggable(values),
                 "headers": {key: self.headers.get(key) for key in HEADERS}, "request_line": self.requestline,
                 "gzip_header": raw[:10].hex()}
        if rule:
            entry["injected"] = rule["kind"]
        peer.log(entry)
        kind = rule["kind"] if rule else None
        if kind == "drop":
            self.close_connection = True
            self.connection.close()
            return None
        if kind == "delay":
            time.sleep(rule["value"])
        if kind == "http":
            return self.reply(rule["value"], b"")
        if kind == "fault":
            return self.reply(500, fault(rule["value"], "injected"))
        result = peer.answer(operation, values)
        if kind == "result":
            result = {"nResult": rule["value"]}
        if kind == "omit_result":
            result.pop("nResult", None)
            result["__omit_result"] = True
        parts = []
        element = rule["value"] if kind == "element" else "svc:" + response
        parts.append("<%s>" % element)
        members_out = [m for m in answer_members if not (m[0] == "nResult" and result.get("__omit_result"))]
        write_members(members_out, result, parts)
        parts.append("</%s>" % element)
        return self.reply(200, envelope("".join(parts)), rule)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[1], encoding="utf-8") as source:
        config = json.load(source)
    server = Server(("127.0.0.1", 0), Handler)
    server.peer = Peer(config, sys.argv[3])
    with os.fdopen(int(sys.argv[2]), "w", encoding="ascii") as port_pipe:
        port_pipe.write("%d\n" % server.server_address[1])
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
