<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Preview</title>
<style>body{font-family:sans-serif;color:#555;display:flex;align-items:center;justify-content:center;height:90vh;margin:0}
p{font-size:14px;text-align:center}</style></head>
<body><p>Select a file in the archive to see a preview here.</p></body></html>
