// The share portal: number, texted code, then the shared files. Everything shown that came from
// outside (file names, numbers) is set as text, never as markup.
"use strict";

(() => {
  const linkId = decodeURIComponent(location.pathname.split("/")[2] || "");
  const base = "/portal/" + encodeURIComponent(linkId);
  const $ = (id) => document.getElementById(id);
  const steps = ["step-number", "step-code", "step-files"];
  let mobileNumber = "";
  let regions = [];

  // Moving between steps takes the reader (and a screen reader) to the new step's heading.
  function show(step, { focus = true } = {}) {
    for (const id of steps) $(id).hidden = id !== step;
    if (!focus) return;
    const heading = $(step).querySelector("h1");
    heading.tabIndex = -1;
    heading.focus();
  }

  function post(path, body) {
    return fetch(base + path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
      credentials: "same-origin",
    });
  }

  // Country and national number to E.164, as the app's number field yields it: digits only,
  // the country's trunk prefix dropped.
  function toE164(region, national) {
    let digits = national.replace(/\D/g, "");
    if (region.national_prefix && digits.startsWith(region.national_prefix) && digits.length > 6) {
      digits = digits.slice(region.national_prefix.length);
    }
    const number = "+" + region.calling_code + digits;
    return /^\+[1-9]\d{6,14}$/.test(number) && digits.length >= 4 ? number : "";
  }

  function fillCountries() {
    let names = null;
    try {
      names = new Intl.DisplayNames([navigator.language || "en", "en"], { type: "region" });
    } catch {
      names = null;
    }
    const labelled = regions.map((r) => ({ ...r, label: (names ? names.of(r.region) : r.region) + " +" + r.calling_code }));
    labelled.sort((a, b) => a.label.localeCompare(b.label));
    const us = labelled.find((r) => r.region === "US");
    const select = $("country");
    for (const region of us ? [us, ...labelled.filter((r) => r !== us)] : labelled) {
      const option = document.createElement("option");
      option.value = region.region;
      option.textContent = region.label;
      select.append(option);
    }
  }

  function chosenRegion() {
    return regions.find((r) => r.region === $("country").value) || { calling_code: 1, national_prefix: "1" };
  }

  function formatSize(bytes) {
    const units = ["B", "KB", "MB", "GB"];
    let value = bytes;
    let unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
      value /= 1024;
      unit += 1;
    }
    return (unit === 0 ? String(value) : value.toFixed(1)) + " " + units[unit];
  }

  function fileRow(file) {
    const row = document.createElement("li");
    row.className = "file";
    const address = base + "/files/" + encodeURIComponent(file.file_id);
    if (file.downloadable && /^image\//.test(file.content_type)) {
      const img = document.createElement("img");
      img.className = "thumb";
      img.src = address;
      img.alt = "Preview of " + file.name;
      row.append(img);
    } else {
      const badge = document.createElement("span");
      badge.className = "thumb";
      badge.setAttribute("aria-hidden", "true");
      const dot = file.name.lastIndexOf(".");
      badge.textContent = dot > 0 ? file.name.slice(dot + 1, dot + 5).toUpperCase() : "FILE";
      row.append(badge);
    }
    const meta = document.createElement("div");
    meta.className = "meta";
    const name = document.createElement("p");
    name.className = "name";
    name.textContent = file.name;
    const size = document.createElement("p");
    size.className = "size";
    size.textContent = file.downloadable ? formatSize(file.size) : formatSize(file.size) + " · not available yet";
    meta.append(name, size);
    row.append(meta);
    if (file.downloadable) {
      const link = document.createElement("a");
      link.className = "download";
      link.href = address;
      link.download = file.name;
      link.textContent = "Download";
      link.setAttribute("aria-label", "Download " + file.name);
      row.append(link);
    }
    return row;
  }

  async function openFiles(focus = true) {
    const answer = await fetch(base + "/files", { credentials: "same-origin" });
    if (!answer.ok) return false;
    const { files, expires_at: expiresAt } = await answer.json();
    const list = $("files");
    list.replaceChildren(...files.map(fileRow));
    const until = new Date(expiresAt).toLocaleDateString(undefined, { dateStyle: "long" });
    $("files-note").textContent =
      files.length === 0 ? "No files are shared through this link any more." : "This link stays open until " + until + ".";
    $("download-all").hidden = !files.some((f) => f.downloadable);
    show("step-files", { focus });
    return true;
  }

  async function sendCode() {
    const answer = await post("/code", { mobile_number: mobileNumber });
    if (answer.status === 429) return "Too many attempts. Please try again in 5 minutes.";
    if (!answer.ok) return "The code could not be sent. Please try again.";
    return "";
  }

  async function onNumber(event) {
    event.preventDefault();
    const number = toE164(chosenRegion(), $("number").value);
    $("number-error").textContent = "";
    if (!number) {
      $("number-error").textContent = "Enter a mobile number.";
      return;
    }
    mobileNumber = number;
    $("get-code").disabled = true;
    try {
      const failure = await sendCode();
      if (failure) {
        $("number-error").textContent = failure;
        return;
      }
      $("code-number").textContent = number;
      $("code").value = "";
      $("code-error").textContent = "";
      show("step-code");
    } finally {
      $("get-code").disabled = false;
    }
  }

  async function onCode(event) {
    event.preventDefault();
    const code = $("code").value.trim();
    $("code-error").textContent = "";
    if (!/^\d{6}$/.test(code)) {
      $("code-error").textContent = "Enter the 6-digit code.";
      return;
    }
    $("verify").disabled = true;
    try {
      const answer = await post("/session", { mobile_number: mobileNumber, code });
      if (answer.ok && (await openFiles())) return;
      $("code").value = "";
      $("code-error").textContent =
        answer.status === 429
          ? "Too many attempts. Please try again in 5 minutes."
          : "We could not verify this number and code for this link. Check both, or ask for a new code.";
    } finally {
      $("verify").disabled = false;
    }
  }

  async function downloadAll() {
    for (const link of document.querySelectorAll("#files a.download")) {
      link.click();
      await new Promise((resolve) => setTimeout(resolve, 400));
    }
  }

  async function start() {
    $("number-form").addEventListener("submit", onNumber);
    $("code-form").addEventListener("submit", onCode);
    $("code").addEventListener("input", () => ($("code").value = $("code").value.replace(/\s/g, "")));
    $("resend").addEventListener("click", async () => {
      $("code-error").textContent = (await sendCode()) || "A new code is on its way.";
    });
    $("other-number").addEventListener("click", () => show("step-number"));
    $("download-all").addEventListener("click", downloadAll);
    try {
      regions = await (await fetch("/portal-assets/regions.json")).json();
    } catch {
      regions = [];
    }
    fillCountries();
    if (!(await openFiles(false))) show("step-number", { focus: false });
  }

  start();
})();
