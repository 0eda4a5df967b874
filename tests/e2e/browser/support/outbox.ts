// The SMS outbox of the local services: one JSON line per texted code.
import { expect } from '@playwright/test';
import { textedCodes } from '../../support/app.mjs';
import { ENV, required } from './environment';

const codesTo = (mobileNumber: string) => textedCodes(required(ENV.outbox), mobileNumber);

/** How many codes went to the number so far: take it before an action, then await the next one. */
export function codesSent(mobileNumber: string): number {
  return codesTo(mobileNumber).length;
}

/** Waits for the code texted after `before` codes had gone to the number. */
export async function nextCode(mobileNumber: string, before: number): Promise<string> {
  let code: string | undefined;
  await expect.poll(() => {
    code = codesTo(mobileNumber)[before]?.code;
    return code;
  }, { message: `a code texted to ${mobileNumber}`, timeout: 10000 }).toBeTruthy();
  return code as string;
}

/** A six-digit code that is not the right one. */
export function wrongCode(right: string): string {
  return right === '000000' ? '111111' : '000000';
}
