// The SMS outbox of the local services: one JSON line per texted code.
import { readFileSync } from 'node:fs';
import { expect } from '@playwright/test';
import { ENV, required } from './environment';

interface TextedCode {
  mobile_number: string;
  code: string;
  at: string;
}

function textedCodes(mobileNumber: string): TextedCode[] {
  return readFileSync(required(ENV.outbox), 'utf8')
    .split('\n')
    .filter((line) => line.trim())
    .map((line) => JSON.parse(line) as TextedCode)
    .filter((entry) => entry.mobile_number === mobileNumber);
}

/** How many codes went to the number so far: take it before an action, then await the next one. */
export function codesSent(mobileNumber: string): number {
  return textedCodes(mobileNumber).length;
}

/** Waits for the code texted after `before` codes had gone to the number. */
export async function nextCode(mobileNumber: string, before: number): Promise<string> {
  let code: string | undefined;
  await expect.poll(() => {
    code = textedCodes(mobileNumber)[before]?.code;
    return code;
  }, { message: `a code texted to ${mobileNumber}`, timeout: 10000 }).toBeTruthy();
  return code as string;
}

/** A six-digit code that is not the right one. */
export function wrongCode(right: string): string {
  return right === '000000' ? '111111' : '000000';
}
